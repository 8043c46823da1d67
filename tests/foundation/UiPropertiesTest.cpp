/*
 * Lets two UiProperties records share the UI node of a device tree: values written through one
 * must arrive at the matching callbacks of the other. The tests cover the node's defaults, the
 * button click passed on as a flipped bool, and texts that are announced only when they change.
 */
#include "foundation/UiProperties.h"

#include <gtest/gtest.h>

namespace
{
// The callbacks capture this, so a UiPair must not be copied or moved. The reader binds first
// because its wrapOrCreate makes the UI node that the writer's plain wrap then has to find.
struct UiPair
{
    juce::ValueTree deviceTree { "PavonaType" };
    UiProperties writer, reader;
    int searchCalls = 0, filterCalls = 0, bluetoothCalls = 0;
    juce::String lastSearch, lastFilter;

    UiPair()
    {
        reader.wrapOrCreate (deviceTree);
        writer.wrap (deviceTree);
        reader.onSearchText = [this] (const juce::String& s)
        {
            ++searchCalls;
            lastSearch = s;
        };
        reader.onFilterText = [this] (const juce::String& s)
        {
            ++filterCalls;
            lastFilter = s;
        };
        reader.onBluetoothButtonClicked = [this] { ++bluetoothCalls; };
        reader.valueTree.addListener (&reader);
    }
};
} // namespace

TEST (UiPropertiesTest, NewNodeHoldsDefaultsAndIsAppendedToTheDeviceTree)
{
    UiPair p;
    auto ui = p.deviceTree.getChildWithName ("UI");
    ASSERT_TRUE (ui.isValid());
    EXPECT_EQ (ui, p.writer.valueTree);
    EXPECT_TRUE ((bool) ui.getProperty ("bluetoothButtonClicked"));
    EXPECT_TRUE (ui.hasProperty ("searchText"));
    EXPECT_EQ (ui.getProperty ("searchText").toString(), "");
    EXPECT_TRUE (ui.hasProperty ("filterText"));
    EXPECT_EQ (ui.getProperty ("filterText").toString(), "");
}

TEST (UiPropertiesTest, EveryBluetoothFlipThroughAnotherInstanceCallsOnce)
{
    UiPair p;
    for (int flip = 1; flip <= 3; ++flip)
    {
        // A click is the change itself, not the value: starting from the default true, three flips
        // store false, true, false, and each one calls back.
        p.writer.toggleValue (UiProperties::BluetoothButtonClickedPropertyId, false);
        EXPECT_EQ (p.bluetoothCalls, flip);
    }
    EXPECT_EQ (p.searchCalls + p.filterCalls, 0);
}

TEST (UiPropertiesTest, TextsReachTheirOwnCallbackOnlyWhenChanged)
{
    UiPair p;
    // The second "drum" equals the stored text and stays silent, while "Bass" and the return to
    // empty are both changes: one search call, two filter calls.
    p.writer.setValue ("drum", UiProperties::SearchTextPropertyId, false);
    p.writer.setValue ("drum", UiProperties::SearchTextPropertyId, false);
    p.writer.setValue ("Bass", UiProperties::FilterTextPropertyId, false);
    p.writer.setValue ("", UiProperties::FilterTextPropertyId, false);
    EXPECT_EQ (p.searchCalls, 1);
    EXPECT_EQ (p.lastSearch, "drum");
    EXPECT_EQ (p.filterCalls, 2);
    EXPECT_EQ (p.lastFilter, "");
    EXPECT_EQ (p.bluetoothCalls, 0);

    // A property the record does not know is ignored.
    p.writer.valueTree.setProperty ("other", 1, nullptr);
    EXPECT_EQ (p.searchCalls + p.filterCalls + p.bluetoothCalls, 3);
}
