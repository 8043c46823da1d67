#include "content/records/EventCurveAssignmentsEntry.h"

#include "content/records/Base64Block.h"

EventCurveAssignmentsEntry::EventCurveAssignmentsEntry() : ValueTreeWrapper (EventCurveAssignmentsId) {}

juce::String EventCurveAssignmentsEntry::getDefaultAssignmentsString()
{
    juce::MemoryBlock block ((size_t)numSlots);
    block.fillWith (1);
    return Base64Block::encode (block);
}

void EventCurveAssignmentsEntry::setEventCurveAssignmentsData (const juce::String& data, bool)
{
    setValue (data, EventCurveAssignmentsDataPropertyId, true);
}

void EventCurveAssignmentsEntry::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& id)
{
    if (id == EventCurveAssignmentsNamePropertyId)
    {
        if (onName)
            onName (valueTree.getProperty (id).toString());
    }
    else if (id == EventCurveAssignmentsDataPropertyId)
    {
        if (onCurveAssignmentsData)
            onCurveAssignmentsData (valueTree.getProperty (id).toString());
    }
}

void EventCurveAssignmentsEntry::initValueTree()
{
    setValue (juce::String(), EventCurveAssignmentsNamePropertyId, true);
    setValue (getDefaultAssignmentsString(), EventCurveAssignmentsDataPropertyId, true);
}
