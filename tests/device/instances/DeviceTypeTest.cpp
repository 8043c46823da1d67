/*
 * Checks that the type list is created without entries under the runtime root, and that an entry
 * can be named, appended and read back through a second wrapper on the same node.
 */
#include "device/instances/DeviceType.h"
#include "device/instances/DeviceTypeList.h"
#include "foundation/RuntimeRootProperties.h"

#include <gtest/gtest.h>

TEST (DeviceTypeTest, ListIsCreatedEmptyUnderTheRuntimeRootAndEntriesCarryTheirName)
{
    RuntimeRootProperties root;
    root.wrapOrCreate ({});
    DeviceTypeList list;
    list.wrapOrCreate (root.valueTree);
    ASSERT_EQ (list.valueTree.getParent(), root.valueTree);
    EXPECT_EQ (list.valueTree.getType().toString(), "DeviceTypeList");
    EXPECT_EQ (list.valueTree.getNumChildren(), 0);

    // With an invalid parent the entry is created free-standing; it joins the list only through
    // appendChild.
    DeviceType type (juce::ValueTree {});
    EXPECT_EQ (type.valueTree.getType().toString(), "DeviceType");
    EXPECT_FALSE (type.valueTree.getParent().isValid());
    EXPECT_TRUE (type.valueTree.hasProperty ("Name"));
    type.setName ("PavonaType");
    list.valueTree.appendChild (type.valueTree, nullptr);

    DeviceType found (list.valueTree.getChild (0));
    EXPECT_EQ (found.getName(), "PavonaType");
    EXPECT_EQ (list.valueTree.getNumChildren(), 1);
}
