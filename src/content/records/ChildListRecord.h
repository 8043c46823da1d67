#pragma once

#include "foundation/ValueTreeWrapper.h"

#include <functional>

/** Base of the content records that are lists: reports additions, removals and
    reorderings of the record's own children (never of deeper nodes) to the
    callbacks its owner sets. */
class ChildListRecord : public ValueTreeWrapper
{
public:
    explicit ChildListRecord (const juce::Identifier& type);

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override {}
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int oldIndex, int newIndex) override;

    std::function<void (const juce::ValueTree&)> onChildAdded;
    std::function<void (const juce::ValueTree&)> onChildRemoved;
    std::function<void (int, int)> onChildOrderChanged;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChildListRecord)
};
