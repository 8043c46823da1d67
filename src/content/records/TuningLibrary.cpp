/*
 * Fills the tuning catalogue with copies of another tree's lists and finds a tuning in two steps,
 * first the list by its category, then the entry by its name. A lookup hands back a node of the
 * catalogue itself, so a change written to the result changes the library.
 */
#include "content/records/TuningLibrary.h"

#include "content/records/TuningEntry.h"
#include "content/records/TuningList.h"
#include "foundation/ValueTreeHelpers.h"

TuningLibrary::TuningLibrary() : ChildListRecord (TuningLibraryId) {}

void TuningLibrary::import (const juce::ValueTree& tree)
{
    TuningLibrary source;
    source.wrap (tree);
    if (! tree.isValid())
        return;

    // Counted once, so importing a library into itself cannot run forever.
    const auto node = source.valueTree;
    const auto numChildren = node.getNumChildren();
    for (int i = 0; i < numChildren; ++i)
    {
        // A node can have only one parent. The deep copy is what joins the library, and the source
        // tree keeps its own child.
        const auto copy = node.getChild (i).createCopy();
        TuningList list;
        list.wrap (copy);
        if (! list.isBound())
            continue;

        // A list found inside another node must leave that node before it joins the library.
        auto listNode = list.valueTree;
        auto parent = listNode.getParent();
        if (parent.isValid())
            parent.removeChild (listNode, nullptr);
        valueTree.appendChild (listNode, nullptr);
    }
}

juce::ValueTree TuningLibrary::getTuningEntry (const juce::String& category, const juce::String& name) const
{
    const auto list = ValueTreeHelpers::findChild (
        valueTree, [&] (const juce::ValueTree& child)
        { return child.getProperty (TuningList::CategoryPropertyId).toString() == category; });
    // An unknown category ends here with an invalid tree, before any name is compared.
    if (! list.isValid())
        return {};

    return ValueTreeHelpers::findChild (
        list,
        [&] (const juce::ValueTree& child)
        {
            TuningEntry entry;
            entry.wrap (child);
            return entry.valueTree.getProperty (TuningEntry::NamePropertyId).toString() == name;
        });
}
