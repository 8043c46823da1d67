/*
 * Wraps the value tree of one metric source and offers callbacks for its type, length, stride and
 * gain. The callbacks receive the value as text, read back from the tree after the change.
 */
#pragma once

#include "foundation/ValueTreeWrapper.h"

#include <functional>

/** One metric source of a readable modifier. */
class ModifierMetricSource : public ValueTreeWrapper
{
public:
    ModifierMetricSource();

    inline static const juce::Identifier MetricSourceId { "MetricSource" };
    inline static const juce::Identifier IndexId { "index" };
    inline static const juce::Identifier TypeId { "type" };
    inline static const juce::Identifier LengthId { "length" };
    inline static const juce::Identifier StrideId { "stride" };
    /* A gain starts as the word "default", so code reading it must not assume a number. */
    inline static const juce::Identifier GainId { "gain" };

    void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& id) override;

    std::function<void (const juce::String&)> onType;
    std::function<void (const juce::String&)> onLength;
    std::function<void (const juce::String&)> onStride;
    std::function<void (const juce::String&)> onGain;

protected:
    void initValueTree() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModifierMetricSource)
};
