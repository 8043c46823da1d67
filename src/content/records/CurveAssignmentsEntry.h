#pragma once

#include "foundation/ValueTreeWrapper.h"

#include <functional>

/** Common ground of the records that say which response curve each slot of a
    part uses: a name and a block of one byte per slot, held as Base64 text and
    carried unchanged to and from the instrument. */
class CurveAssignmentsEntry : public ValueTreeWrapper
{
public:
    CurveAssignmentsEntry (const juce::Identifier& type, int numSlots);

    inline static const juce::Identifier NamePropertyId { "name" };
    inline static const juce::Identifier DataPropertyId { "curveAssignmentsData" };

    /** The Base64 text of numSlots bytes, each 1. */
    static juce::String makeDefaultAssignmentsString (int numSlots);

    void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& id) override;

    std::function<void (const juce::String&)> onName;
    std::function<void (const juce::String&)> onCurveAssignmentsData;

protected:
    void setCurveAssignmentsData (const juce::String& data);

    void initValueTree() override;

private:
    const int slotCount;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CurveAssignmentsEntry)
};
