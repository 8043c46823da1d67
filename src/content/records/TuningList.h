#pragma once

#include "content/records/ChildListRecord.h"

/** One category of the tuning library ("percussion", "tonal") holding its
    tuning nodes as the library text gives them. */
class TuningList : public ChildListRecord
{
public:
    TuningList();

    inline static const juce::Identifier TuningListId { "TuningList" };
    inline static const juce::Identifier CategoryPropertyId { "category" };
    inline static const juce::Identifier KeySelectionPropertyId { "keySelection" };

    void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& id) override;

    std::function<void (const juce::String&)> onCategory;
    std::function<void (bool)> onKeySelection;

protected:
    void initValueTree() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TuningList)
};
