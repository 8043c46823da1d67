/*
 * Checks a modifier list's creation and its forEachModifier walk. Lists are built by hand with
 * numbered children, and the visitors record what they are handed. The walk goes by index in child
 * order, ends when the visitor returns false, and does not filter by type, so visitors must be
 * ready for other nodes and, if they remove children, for invalid trees.
 */
#include "content/records/ModifierList.h"

#include "content/records/CompatibilityEntry.h"
#include "content/records/ModifierEntry.h"

#include <gtest/gtest.h>

namespace
{
// Each child carries its position in "n", which lets a visitor verify the order of the walk.
juce::ValueTree listOf (int numModifiers)
{
    juce::ValueTree list (ModifierList::ModifierListId);
    for (int i = 0; i < numModifiers; ++i)
        list.appendChild (juce::ValueTree (ModifierEntry::ModifierId).setProperty ("n", i, nullptr), nullptr);
    return list;
}

TEST (ModifierListTest, NewListIsEmpty)
{
    juce::ValueTree preset ("PresetEntry");
    ModifierList list;
    list.wrapOrCreate (preset);
    EXPECT_EQ (list.valueTree.getNumChildren(), 0);
    EXPECT_EQ (list.valueTree.getNumProperties(), 0);
}

TEST (ModifierListTest, ForEachModifierStopsWhenTheVisitorSaysSo)
{
    struct Case
    {
        int stopAfter; // the visitor returns false at this call (1-based); 0: never
        int expectedCalls;
    };
    for (const auto& c : { Case { 0, 3 }, Case { 1, 1 }, Case { 2, 2 } })
    {
        ModifierList list;
        list.wrap (listOf (3));
        int calls = 0;
        list.forEachModifier (
            [&] (juce::ValueTree child)
            {
                EXPECT_EQ ((int) child.getProperty ("n"), calls);
                // With stopAfter 2, the first call returns 1 != 2, true, and the second returns
                // false, so two calls are made. With 0 the comparison never fails and all three
                // children are visited.
                return ++calls != c.stopAfter;
            });
        EXPECT_EQ (calls, c.expectedCalls);
    }

    // A list bound to no tree has no children, so the visitor must not be called at all.
    ModifierList unbound;
    int calls = 0;
    unbound.forEachModifier ([&] (juce::ValueTree) { return ++calls > 0; });
    EXPECT_EQ (calls, 0);
}

TEST (ModifierListTest, ForEachModifierPassesEveryChildAndInvalidTreesPastANewEnd)
{
    auto tree = listOf (3);
    tree.appendChild (CompatibilityEntry::create (1, 0), nullptr);
    ModifierList list;
    list.wrap (tree);

    juce::Array<juce::Identifier> seen;
    int invalid = 0;
    list.forEachModifier (
        [&] (juce::ValueTree child)
        {
            if (! child.isValid())
                ++invalid;
            else
                seen.add (child.getType());
            // Four children are present at the start, and four visits follow although two removals
            // shrink the list to two. The second modifier and the stamp are never seen, because
            // they move to indexes already passed.
            if (child.isValid() && child.getType() == ModifierEntry::ModifierId)
                tree.removeChild (child, nullptr);
            return true;
        });
    // Removing the visited child shifts the rest: indexes 0 and 1 see the first
    // and third modifier, 2 and 3 lie past the end.
    EXPECT_EQ (seen, juce::Array<juce::Identifier> ({ ModifierEntry::ModifierId, ModifierEntry::ModifierId }));
    EXPECT_EQ (invalid, 2);

    ModifierList withStamp;
    auto stamped = listOf (1);
    stamped.appendChild (CompatibilityEntry::create (1, 0), nullptr);
    withStamp.wrap (stamped);
    juce::Array<juce::Identifier> types;
    // Without removals the stamp is handed to the visitor like any modifier, so callers that want
    // modifiers only must test the type.
    withStamp.forEachModifier (
        [&] (juce::ValueTree child)
        {
            types.add (child.getType());
            return true;
        });
    EXPECT_EQ (types,
               juce::Array<juce::Identifier> ({ ModifierEntry::ModifierId, CompatibilityEntry::CompatibilityEntryId }));
}
} // namespace
