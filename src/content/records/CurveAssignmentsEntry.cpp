/*
 * Holds the storage and change reports shared by slot-to-curve records: the derived class supplies
 * the node type and slot count, and the count serves only to size the default text.
 */
#include "content/records/CurveAssignmentsEntry.h"

#include "content/records/Base64Block.h"

CurveAssignmentsEntry::CurveAssignmentsEntry (const juce::Identifier& type, int numSlots)
    : ValueTreeWrapper (type), slotCount (numSlots)
{
}

juce::String CurveAssignmentsEntry::makeDefaultAssignmentsString (int numSlots)
{
    juce::MemoryBlock block ((size_t) numSlots);
    // For 14 slots this makes 14 bytes of 01, which encode as 20 characters: four times "AQEB",
    // then "AQE=".
    block.fillWith (1);
    return Base64Block::encode (block);
}

void CurveAssignmentsEntry::setCurveAssignmentsData (const juce::String& data)
{
    setValue (data, DataPropertyId, true);
}

void CurveAssignmentsEntry::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& id)
{
    if (id == NamePropertyId)
    {
        if (onName)
            onName (valueTree.getProperty (id).toString());
    }
    else if (id == DataPropertyId)
    {
        if (onCurveAssignmentsData)
            onCurveAssignmentsData (valueTree.getProperty (id).toString());
    }
}

void CurveAssignmentsEntry::initValueTree()
{
    setValue (juce::String(), NamePropertyId, true);
    setValue (makeDefaultAssignmentsString (slotCount), DataPropertyId, true);
}
