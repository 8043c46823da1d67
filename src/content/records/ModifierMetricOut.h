/*
 * Wraps the value tree of a metric output and exposes one callback per property. A change reaches
 * valueTreePropertyChanged, which converts the stored value and calls the matching function if it
 * is set.
 */
#pragma once

#include "foundation/ValueTreeWrapper.h"

#include <functional>

/** The metric output of a readable modifier. */
class ModifierMetricOut : public ValueTreeWrapper
{
public:
    ModifierMetricOut();

    inline static const juce::Identifier MetricOutId { "MetricOut" };
    inline static const juce::Identifier IndexId { "index" };
    /* Length and stride are held as text, and both start as the word "default". */
    inline static const juce::Identifier LengthId { "length" };
    inline static const juce::Identifier StrideId { "stride" };
    inline static const juce::Identifier CurveId { "curve" };

    void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& id) override;

    std::function<void (int)> onIndex;
    std::function<void (const juce::String&)> onLength;
    std::function<void (const juce::String&)> onStride;
    std::function<void (const juce::String&)> onCurve;

protected:
    void initValueTree() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModifierMetricOut)
};
