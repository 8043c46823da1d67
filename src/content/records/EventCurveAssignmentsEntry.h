#pragma once

#include "foundation/ValueTreeWrapper.h"

#include <functional>

/** Which response curve each event slot of a part uses: a block of one byte
    per slot, held as Base64 text and carried unchanged to and from the
    instrument. */
class EventCurveAssignmentsEntry : public ValueTreeWrapper
{
public:
    EventCurveAssignmentsEntry();

    inline static const juce::Identifier EventCurveAssignmentsId{ "EventCurveAssignmentsEntry" };
    inline static const juce::Identifier EventCurveAssignmentsNamePropertyId{ "name" };
    inline static const juce::Identifier EventCurveAssignmentsDataPropertyId{ "curveAssignmentsData" };

    static constexpr int numSlots = 14;

    /** The Base64 text of 14 bytes, each 1. */
    static juce::String getDefaultAssignmentsString();

    void setEventCurveAssignmentsData (const juce::String& data, bool notify);

    void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& id) override;

    std::function<void (const juce::String&)> onName;
    std::function<void (const juce::String&)> onCurveAssignmentsData;

protected:
    void initValueTree() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EventCurveAssignmentsEntry)
};
