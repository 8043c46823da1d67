#pragma once

#include "content/records/ChildListRecord.h"

/** The twelve pattern slots of a preset. Binding fills a short list up to
    twelve; nothing is ever removed. */
class PatternList : public ChildListRecord
{
public:
    PatternList();

    inline static const juce::Identifier PatternListId { "PatternList" };

    static constexpr int numSlots = 12;

protected:
    void initValueTree() override;
    void processValueTree() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatternList)
};
