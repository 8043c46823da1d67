/*
 * Supplies the starting values of a metric source and routes changes of its four text properties
 * to callbacks. One pointer selects the callback, so the empty check and the text conversion are
 * written once.
 */
#include "content/records/ModifierMetricSource.h"

ModifierMetricSource::ModifierMetricSource() : ValueTreeWrapper (MetricSourceId) {}

void ModifierMetricSource::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& id)
{
    const std::function<void (const juce::String&)>* callback = nullptr;
    if (id == TypeId)
        callback = &onType;
    else if (id == LengthId)
        callback = &onLength;
    else if (id == StrideId)
        callback = &onStride;
    else if (id == GainId)
        callback = &onGain;

    if (callback != nullptr && *callback)
        (*callback) (valueTree.getProperty (id).toString());
}

void ModifierMetricSource::initValueTree()
{
    // The index has a starting value but no branch above, so changing it calls nothing.
    setValue (0, IndexId, true);
    setValue (juce::String ("none"), TypeId, true);
    setValue (juce::String ("default"), LengthId, true);
    setValue (juce::String ("default"), StrideId, true);
    setValue (juce::String ("default"), GainId, true);
}
