/*
 * Walks the children up to the count taken at the start, so indexes past it are not visited if the
 * visitor adds children.
 */
#include "content/records/ModifierList.h"

ModifierList::ModifierList() : ChildListRecord (ModifierListId) {}

void ModifierList::forEachModifier (const std::function<bool (juce::ValueTree)>& visitor)
{
    const auto numChildren = valueTree.getNumChildren();
    for (int i = 0; i < numChildren; ++i)
    {
        const auto child = i < valueTree.getNumChildren() ? valueTree.getChild (i) : juce::ValueTree();
        if (! visitor || ! visitor (child))
            return;
    }
}
