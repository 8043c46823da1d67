/*
 * Forwards child events to the owner's callbacks; a ValueTree also reports changes made below it,
 * so each handler first checks that the parent is this record's own node, which == tests by
 * identity.
 */
#include "content/records/ChildListRecord.h"

ChildListRecord::ChildListRecord (const juce::Identifier& t) : ValueTreeWrapper (t) {}

void ChildListRecord::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (parent == valueTree && onChildAdded)
        onChildAdded (child);
}

void ChildListRecord::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (parent == valueTree && onChildRemoved)
        onChildRemoved (child);
}

void ChildListRecord::valueTreeChildOrderChanged (juce::ValueTree& parent, int oldIndex, int newIndex)
{
    if (parent == valueTree && onChildOrderChanged)
        onChildOrderChanged (oldIndex, newIndex);
}
