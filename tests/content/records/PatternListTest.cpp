/*
 * Checks how a pattern list is bound to its preset, filled up to twelve children and watched for
 * changes. Binding goes through the parent preset, and wrapOrCreate() adds the list when the
 * preset has none.
 */
#include "content/records/PatternList.h"

#include "content/records/PatternEntry.h"

#include <gtest/gtest.h>

namespace
{
int countSlots (const juce::ValueTree& list)
{
    int n = 0;
    for (const auto& child : list)
        n += child.getType() == PatternEntry::PatternId ? 1 : 0;
    return n;
}

TEST (PatternListTest, BindingFillsShortListsAndNeverRemoves)
{
    struct Case
    {
        int slots;
        int others;
        int childrenAfter;
        int slotsAfter;
    };
    // Filling counts children of any type. Three slots and two others make 5 children, so 7 slots
    // are added and 10 result; 13 others leave no room for a slot.
    const Case cases[] = {
        { 0, 0, 12, 12 },  { 5, 0, 12, 12 }, { 11, 0, 12, 12 }, { 12, 0, 12, 12 },
        { 15, 0, 15, 15 }, { 3, 2, 12, 10 }, { 0, 13, 13, 0 },
    };
    for (const auto& c : cases)
    {
        juce::ValueTree list (PatternList::PatternListId);
        for (int i = 0; i < c.slots; ++i)
            list.appendChild (PatternEntry::create ("kept " + juce::String (i), "x", 1), nullptr);
        for (int i = 0; i < c.others; ++i)
            list.appendChild (juce::ValueTree ("Other"), nullptr);
        // A ValueTree is a handle to shared data, so only a deep copy keeps the state from before
        // the binding.
        const auto before = list.createCopy();

        juce::ValueTree preset ("PresetEntry");
        preset.appendChild (list, nullptr);
        PatternList record;
        record.wrap (preset);

        // This compares identity, not content: the record must hold the list already in the
        // preset, not a new one.
        ASSERT_EQ (record.valueTree, list);
        EXPECT_EQ (list.getNumChildren(), c.childrenAfter) << c.slots << "+" << c.others;
        EXPECT_EQ (countSlots (list), c.slotsAfter) << c.slots << "+" << c.others;
        for (int i = 0; i < before.getNumChildren(); ++i)
            EXPECT_TRUE (list.getChild (i).isEquivalentTo (before.getChild (i))) << i;
        // Additions come after the existing children, so indexes from the old count onwards must
        // be empty slots.
        for (int i = before.getNumChildren(); i < list.getNumChildren(); ++i)
            EXPECT_TRUE (list.getChild (i).isEquivalentTo (PatternEntry::create ({}, {}, 0))) << i;
    }
}

TEST (PatternListTest, CreatedListHoldsTwelveEmptySlots)
{
    juce::ValueTree preset ("PresetEntry");
    PatternList record;
    record.wrapOrCreate (preset);
    ASSERT_EQ (preset.getNumChildren(), 1);
    EXPECT_EQ (record.valueTree.getNumChildren(), 12);
    EXPECT_EQ (countSlots (record.valueTree), 12);
}

TEST (PatternListTest, ChildCallbacksFireOnlyForOwnChildren)
{
    juce::ValueTree preset ("PresetEntry");
    PatternList record;
    record.wrapOrCreate (preset);
    int added = 0, removed = 0;
    juce::Array<int> moves;
    record.onChildAdded = [&] (const juce::ValueTree&) { ++added; };
    record.onChildRemoved = [&] (const juce::ValueTree&) { ++removed; };
    // Both indexes are packed into one int: a move from 12 to 0 is stored as 1200.
    record.onChildOrderChanged = [&] (int from, int to) { moves.add (from * 100 + to); };
    auto list = record.valueTree;
    list.addListener (&record);

    // The listener also hears about changes deeper in the tree. This one concerns a child of a
    // slot, so it must not count as an addition to the list.
    list.getChild (0).appendChild (juce::ValueTree ("Deeper"), nullptr);
    list.appendChild (PatternEntry::create ({}, {}, 0), nullptr);
    // The appended slot is the thirteenth, at index 12. It moves to the front and is then removed,
    // which brings the first slot back to index 0.
    list.moveChild (12, 0, nullptr);
    list.removeChild (0, nullptr);
    // Removes a child of the slot, so the removal count stays at 1.
    list.getChild (0).removeChild (0, nullptr);
    list.removeListener (&record);

    EXPECT_EQ (added, 1);
    EXPECT_EQ (removed, 1);
    EXPECT_EQ (moves, juce::Array<int> ({ 1200 }));
}
} // namespace
