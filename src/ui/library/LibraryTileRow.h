#pragma once

#include "ui/library/LibraryTileBase.h"

/** A tile as one row of a list (songs): the cover at the left, the name,
    the "more" button at the right. */
class LibraryTileRow : public LibraryTileBase
{
public:
    LibraryTileRow (const juce::ValueTree& firstTree, const juce::ValueTree& secondTree, TreeCallback onCoverClicked,
                    TreeCallback onMoreClicked);

    void resizedDerived (juce::Rectangle<int> area) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LibraryTileRow)
};
