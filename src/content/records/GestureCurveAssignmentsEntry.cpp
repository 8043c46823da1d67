/*
 * Fixes the shared curve-assignment record to its own tree type and 47 slots, leaving default text
 * and storage to CurveAssignmentsEntry.
 */
#include "content/records/GestureCurveAssignmentsEntry.h"

GestureCurveAssignmentsEntry::GestureCurveAssignmentsEntry()
    : CurveAssignmentsEntry (GestureCurveAssignmentsId, numSlots)
{
}

juce::String GestureCurveAssignmentsEntry::getDefaultAssignmentsString()
{
    return makeDefaultAssignmentsString (numSlots);
}

void GestureCurveAssignmentsEntry::setGestureCurveAssignmentsData (const juce::String& data, bool)
{
    setCurveAssignmentsData (data);
}
