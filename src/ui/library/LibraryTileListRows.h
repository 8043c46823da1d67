#pragma once

#include "ui/library/LibraryTileListBase.h"

/** A tile list as one column of rows across the full width: rows 60 pixels
    high with 5 pixels between them (songs). */
class LibraryTileListRows : public LibraryTileListBase
{
public:
    static constexpr int rowHeight = 60;
    static constexpr int rowGap = 5;

    using LibraryTileListBase::LibraryTileListBase;

    float getRequiredComponentHeight() override;
    void updateTileLayout() override;

protected:
    juce::Rectangle<int> getTileBounds (int index) const override;
    juce::Range<int> getIndicesInArea (juce::Rectangle<int> area) const override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LibraryTileListRows)
};
