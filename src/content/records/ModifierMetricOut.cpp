/*
 * Supplies the starting values of a metric output and turns its property changes into callbacks.
 * The index returns early because its callback takes an int; the three text properties share one
 * call at the end.
 */
#include "content/records/ModifierMetricOut.h"

ModifierMetricOut::ModifierMetricOut() : ValueTreeWrapper (MetricOutId) {}

void ModifierMetricOut::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& id)
{
    if (id == IndexId)
    {
        if (onIndex)
            onIndex ((int) valueTree.getProperty (id));
        return;
    }

    const std::function<void (const juce::String&)>* callback = nullptr;
    if (id == LengthId)
        callback = &onLength;
    else if (id == StrideId)
        callback = &onStride;
    else if (id == CurveId)
        callback = &onCurve;

    // The pointer stays null for an unlisted property, and the function it points to may be empty.
    if (callback != nullptr && *callback)
        (*callback) (valueTree.getProperty (id).toString());
}

void ModifierMetricOut::initValueTree()
{
    setValue (0, IndexId, true);
    setValue (juce::String ("default"), LengthId, true);
    setValue (juce::String ("default"), StrideId, true);
    setValue (juce::String ("linear"), CurveId, true);
}
