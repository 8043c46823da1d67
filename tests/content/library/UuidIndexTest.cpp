#include "content/library/UuidIndex.h"

#include <gtest/gtest.h>

namespace
{
const juce::Identifier uuid ("uuid");

juce::ValueTree item (const char* key, int slot)
{
    return juce::ValueTree ("Entry").setProperty (uuid, key, nullptr).setProperty ("slot", slot, nullptr);
}

int slotOf (const juce::ValueTree& tree)
{
    return tree.isValid() ? (int) tree.getProperty ("slot") : -1;
}

// The index must answer as a walk over the children would, whatever was done
// to the tree since the last lookup and by whom: once while it still walks
// (a fresh index) and once with its map built before every lookup.
TEST (UuidIndex, FollowsEveryChangeToTheTree)
{
    for (const bool mapped : { false, true })
    {
        SCOPED_TRACE (mapped ? "mapped" : "walking");
        juce::ValueTree list ("List");
        UuidIndex index (uuid);
        const auto find = [&] (const juce::ValueTree& tree, const char* key)
        {
            for (int i = 0; mapped && i < 8; ++i)
                (void) index.find (tree, "zz");
            return slotOf (index.find (tree, key));
        };
        EXPECT_EQ (find (list, "a"), -1);

        list.appendChild (item ("a", 0), nullptr);
        list.appendChild (item ("b", 1), nullptr);
        EXPECT_EQ (find (list, "a"), 0);
        EXPECT_EQ (find (list, "b"), 1);
        EXPECT_EQ (find (list, ""), -1);

        // Added after the index was built, before and after the first of a key.
        list.appendChild (item ("a", 2), nullptr);
        EXPECT_EQ (find (list, "a"), 0);
        list.addChild (item ("a", 3), 0, nullptr);
        EXPECT_EQ (find (list, "a"), 3);

        // Removing the first of a key finds the next; removing the last, none.
        list.removeChild (0, nullptr);
        EXPECT_EQ (find (list, "a"), 0);
        list.moveChild (2, 0, nullptr); // a#2 ahead of a#0
        EXPECT_EQ (find (list, "a"), 2);
        list.removeChild (0, nullptr);
        list.removeChild (0, nullptr);
        EXPECT_EQ (find (list, "a"), -1);

        // A changed key, a child moved in from elsewhere, all taken out.
        list.getChild (0).setProperty (uuid, "c", nullptr);
        EXPECT_EQ (find (list, "b"), -1);
        EXPECT_EQ (find (list, "c"), 1);
        juce::ValueTree other ("List");
        auto moved = item ("d", 4);
        other.appendChild (moved, nullptr);
        other.removeChild (moved, nullptr);
        list.appendChild (moved, nullptr);
        EXPECT_EQ (find (list, "d"), 4);
        list.removeAllChildren (nullptr);
        EXPECT_EQ (find (list, "c"), -1);

        // Grandchildren with keys are not children.
        list.appendChild (juce::ValueTree ("Entry"), nullptr);
        list.getChild (0).appendChild (item ("e", 5), nullptr);
        EXPECT_EQ (find (list, "e"), -1);

        // Another tree is indexed on its own.
        juce::ValueTree second ("List");
        second.appendChild (item ("a", 6), nullptr);
        EXPECT_EQ (find (second, "a"), 6);
        EXPECT_EQ (find (juce::ValueTree(), "a"), -1);
    }
}
} // namespace
