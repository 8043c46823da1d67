/*
 * Reports changes of a list's category and key selection through optional callbacks and gives both
 * properties their defaults.
 */
#include "content/records/TuningList.h"

TuningList::TuningList() : ChildListRecord (TuningListId) {}

// The reported value is read from this list's own node, not from the tree passed in.
void TuningList::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& id)
{
    if (id == CategoryPropertyId)
    {
        if (onCategory)
            onCategory (valueTree.getProperty (id).toString());
    }
    else if (id == KeySelectionPropertyId)
    {
        if (onKeySelection)
            onKeySelection ((bool) valueTree.getProperty (id));
    }
}

void TuningList::initValueTree()
{
    setValue (juce::String(), CategoryPropertyId, true);
    setValue (false, KeySelectionPropertyId, true);
}
