/*
 * Walks the seeker children of a list and gives a newly initialized list its compatibility stamp.
 */
#include "content/records/SeekerList.h"

#include "content/records/CompatibilityEntry.h"
#include "content/records/SeekerEntry.h"

SeekerList::SeekerList() : ChildListRecord (SeekerListId) {}

void SeekerList::forEachSeeker (const std::function<bool (juce::ValueTree)>& visitor)
{
    const auto numChildren = valueTree.getNumChildren();
    for (int i = 0; i < numChildren; ++i)
    {
        // The count is taken once, so the index is checked again in case the visitor removed
        // children. An invalid tree then fails the type test.
        const auto child = i < valueTree.getNumChildren() ? valueTree.getChild (i) : juce::ValueTree();
        if (child.getType() == SeekerEntry::SeekerId && visitor)
            visitor (child);
    }
}

void SeekerList::initValueTree()
{
    valueTree.appendChild (CompatibilityEntry::create (1, 0), nullptr);
}
