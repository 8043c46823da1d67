/*
 * Fixes the slot count at 14 for the base class, so a new record and getDefaultAssignmentsString
 * share one default text.
 */
#include "content/records/EventCurveAssignmentsEntry.h"

EventCurveAssignmentsEntry::EventCurveAssignmentsEntry() : CurveAssignmentsEntry (EventCurveAssignmentsId, numSlots) {}

juce::String EventCurveAssignmentsEntry::getDefaultAssignmentsString()
{
    return makeDefaultAssignmentsString (numSlots);
}

void EventCurveAssignmentsEntry::setEventCurveAssignmentsData (const juce::String& data, bool)
{
    setCurveAssignmentsData (data);
}
