#include "content/records/GestureCurveAssignmentsEntry.h"

#include "content/records/Base64Block.h"

GestureCurveAssignmentsEntry::GestureCurveAssignmentsEntry() : ValueTreeWrapper (GestureCurveAssignmentsId) {}

juce::String GestureCurveAssignmentsEntry::getDefaultAssignmentsString()
{
    juce::MemoryBlock block ((size_t)numSlots);
    block.fillWith (1);
    return Base64Block::encode (block);
}

void GestureCurveAssignmentsEntry::setGestureCurveAssignmentsData (const juce::String& data, bool)
{
    setValue (data, GestureCurveAssignmentsDataPropertyId, true);
}

void GestureCurveAssignmentsEntry::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& id)
{
    if (id == GestureCurveAssignmentsNamePropertyId)
    {
        if (onName)
            onName (valueTree.getProperty (id).toString());
    }
    else if (id == GestureCurveAssignmentsDataPropertyId)
    {
        if (onCurveAssignmentsData)
            onCurveAssignmentsData (valueTree.getProperty (id).toString());
    }
}

void GestureCurveAssignmentsEntry::initValueTree()
{
    setValue (juce::String(), GestureCurveAssignmentsNamePropertyId, true);
    setValue (getDefaultAssignmentsString(), GestureCurveAssignmentsDataPropertyId, true);
}
