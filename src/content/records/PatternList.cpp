/*
 * Keeps a preset's pattern list at twelve slots or more: a new list gets twelve blank entries, and
 * a list holding nine gets three appended.
 */
#include "content/records/PatternList.h"

#include "content/records/PatternEntry.h"

PatternList::PatternList() : ChildListRecord (PatternListId) {}

void PatternList::initValueTree()
{
    for (int i = 0; i < numSlots; ++i)
        valueTree.appendChild (PatternEntry::create ({}, {}, 0), nullptr);
}

void PatternList::processValueTree()
{
    // Every child counts toward the twelve, whatever its type.
    for (int n = valueTree.getNumChildren(); n < numSlots; ++n)
        valueTree.appendChild (PatternEntry::create ({}, {}, 0), nullptr);
}
