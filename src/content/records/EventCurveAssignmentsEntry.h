#pragma once

#include "content/records/CurveAssignmentsEntry.h"

/** Which response curve each event slot of a part uses: a block of one byte
    per slot, held as Base64 text and carried unchanged to and from the
    instrument. */
class EventCurveAssignmentsEntry : public CurveAssignmentsEntry
{
public:
    EventCurveAssignmentsEntry();

    inline static const juce::Identifier EventCurveAssignmentsId { "EventCurveAssignmentsEntry" };
    inline static const juce::Identifier& EventCurveAssignmentsNamePropertyId = NamePropertyId;
    inline static const juce::Identifier& EventCurveAssignmentsDataPropertyId = DataPropertyId;

    static constexpr int numSlots = 14;

    /** The Base64 text of 14 bytes, each 1. */
    static juce::String getDefaultAssignmentsString();

    void setEventCurveAssignmentsData (const juce::String& data, bool notify);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EventCurveAssignmentsEntry)
};
