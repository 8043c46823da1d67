/*
 * Stores a seeker's values as properties of its tree and reports changes of three of them through
 * callbacks. The setters write through setValue, and valueTreePropertyChanged passes the new text
 * to whichever callback is installed.
 */
#include "content/records/SeekerEntry.h"

SeekerEntry::SeekerEntry() : ValueTreeWrapper (SeekerId) {}

// The unnamed flag is ignored here and in the setters below: setValue receives true whatever the
// caller passes.
void SeekerEntry::setSeekerData (const juce::String& value, bool)
{
    setValue (value, SeekerDataPropertyId, true);
}

void SeekerEntry::setSeekerType (const juce::String& value, bool)
{
    setValue (value, SeekerTypeId, true);
}

void SeekerEntry::setEventSource (const juce::String& value, bool)
{
    setValue (value, SeekerEventSourceId, true);
}

void SeekerEntry::setMetricSensor (const juce::String& value, bool)
{
    setValue (value, SeekerMetricSensorId, true);
}

void SeekerEntry::setMetricSelection (const juce::String& value, bool)
{
    setValue (value, SeekerMetricSelectionId, true);
}

void SeekerEntry::setLength (const juce::String& value, bool)
{
    setValue (value, SeekerLengthId, true);
}

void SeekerEntry::setController (const juce::String& value, bool)
{
    setValue (value, SeekerControllerId, true);
}

void SeekerEntry::setTriggerSource (const juce::String& value, bool)
{
    setValue (value, SeekerTriggerSourceId, true);
}

void SeekerEntry::setTriggerRule (const juce::String& value, bool)
{
    setValue (value, SeekerTriggerRuleId, true);
}

void SeekerEntry::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& id)
{
    // A pointer picks the callback without copying the std::function. Properties outside these
    // three leave it null and go unreported.
    const std::function<void (const juce::String&)>* callback = nullptr;
    if (id == UuidPropertyId)
        callback = &onUuid;
    else if (id == SeekerDataPropertyId)
        callback = &onSeekerData;
    else if (id == SeekerUuidPropertyId)
        callback = &onSeekerUuid;

    // Calling an empty std::function throws, so callbacks that nobody installed are skipped.
    if (callback != nullptr && *callback)
        (*callback) (valueTree.getProperty (id).toString());
}

void SeekerEntry::initValueTree()
{
    setValue (defaultPartSeekerString, SeekerDataPropertyId, true);
    setValue (juce::String(), SeekerUuidPropertyId, true);
}
