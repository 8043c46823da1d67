#pragma once

#include "content/records/CurveAssignmentsEntry.h"

/** Which response curve each gesture slot of a part uses: a block of one byte
    per slot, held as Base64 text and carried unchanged to and from the
    instrument. */
class GestureCurveAssignmentsEntry : public CurveAssignmentsEntry
{
public:
    GestureCurveAssignmentsEntry();

    inline static const juce::Identifier GestureCurveAssignmentsId { "GestureCurveAssignmentsEntry" };
    inline static const juce::Identifier& GestureCurveAssignmentsNamePropertyId = NamePropertyId;
    inline static const juce::Identifier& GestureCurveAssignmentsDataPropertyId = DataPropertyId;

    static constexpr int numSlots = 47;

    /** The Base64 text of 47 bytes, each 1. */
    static juce::String getDefaultAssignmentsString();

    void setGestureCurveAssignmentsData (const juce::String& data, bool notify);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GestureCurveAssignmentsEntry)
};
