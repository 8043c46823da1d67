#pragma once

#include "content/records/ChildListRecord.h"

/** The catalogue of scales and drum tunings: "TuningList" children, one per
    category, filled from the built-in library text at start-up. */
class TuningLibrary : public ChildListRecord
{
public:
    TuningLibrary();

    inline static const juce::Identifier TuningLibraryId { "TuningLibrary" };

    inline static const juce::String TonalCategoryString { "tonal" };
    inline static const juce::String PercussionCategoryString { "percussion" };

    /** Appends deep copies of the lists of the given library tree. */
    void import (const juce::ValueTree& tree);

    /** The library's own tuning node of that category and name; invalid when
        there is none. */
    juce::ValueTree getTuningEntry (const juce::String& category, const juce::String& name) const;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TuningLibrary)
};
