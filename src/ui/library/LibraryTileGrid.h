#pragma once

#include "ui/library/LibraryTileBase.h"

/** A tile of a grid (presets): the square cover at the top, the name below
    it and the "more" button over the cover's top-right corner. The concrete
    tile makes the cover button. */
class LibraryTileGrid : public LibraryTileBase
{
public:
    static constexpr int tileWidth = 165;
    static constexpr int tileHeight = 205;

    using LibraryTileBase::LibraryTileBase;

    void resizedDerived (juce::Rectangle<int> area) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LibraryTileGrid)
};
