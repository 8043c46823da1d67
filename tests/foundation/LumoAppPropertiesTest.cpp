/*
 * Exercises a settings record that lives in a node of a juce::ValueTree, from creation and loading
 * to change callbacks. Wrapping a tree fills in missing values, drops outdated properties and
 * leaves values already present alone. Several records may wrap the same node, and a change made
 * through one reaches the callbacks of the others.
 */
#include "foundation/LumoAppProperties.h"

#include <gtest/gtest.h>

namespace
{
// Keeps the names in the order the changes arrive; removing a property is reported as a change
// too.
struct PropertyCounter : public juce::ValueTree::Listener
{
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& id) override
    {
        changed.add (id.toString());
    }
    juce::StringArray changed;
};
} // namespace

TEST (LumoAppPropertiesTest, NewNodeGetsItsDefaultsAndAFreshUserUuid)
{
    juce::ValueTree deviceTree ("PavonaType");
    LumoAppProperties a, b;
    a.wrapOrCreate (deviceTree);
    ASSERT_EQ (deviceTree.getNumChildren(), 1);
    const auto& n = a.valueTree;
    EXPECT_EQ (n["commType"].toString(), "SerialCommType");
    // A new node holds a real bool, whereas a loaded one holds text such as "0", which the getter
    // has to convert.
    EXPECT_TRUE (n["WelcomeScreenActive"].isBool() && (bool) n["WelcomeScreenActive"]);
    EXPECT_EQ (a.getCommType(), SerialCommType);

    const auto uuid = a.getUserUuid();
    EXPECT_EQ (uuid.length(), 32);
    EXPECT_TRUE (uuid.containsOnly ("0123456789abcdef"));

    // A second, separate tree shows that the UUID is generated for each new node and is not a
    // fixed default.
    juce::ValueTree otherInstallation ("PavonaType");
    b.wrapOrCreate (otherInstallation);
    EXPECT_NE (b.getUserUuid(), uuid);
}

TEST (LumoAppPropertiesTest, LoadedNodeIsMigrated)
{
    // As read back from "app.properties": every value is text.
    auto loaded = juce::ValueTree::fromXml (
        "<PavonaType><LumoAppProperties commType=\"MidiCommType\" "
        "UserUUID=\"00112233445566778899aabbccddeeff\""
        " LastBassLoopCrc=\"1234\" editBufferImage=\"abc\" WelcomeScreenActive=\"0\"/></PavonaType>");
    ASSERT_TRUE (loaded.isValid());
    PropertyCounter counter;
    auto node = loaded.getChild (0); // listeners belong to the handle they were added on
    node.addListener (&counter);

    LumoAppProperties record;
    record.wrapOrCreate (loaded);
    EXPECT_EQ (loaded.getNumChildren(), 1);
    const auto& n = record.valueTree;
    EXPECT_EQ (record.getCommType(), MidiCommType);
    EXPECT_EQ (record.getUserUuid(), "00112233445566778899aabbccddeeff");
    EXPECT_FALSE (record.getWelcomeScreenActive());
    EXPECT_FALSE (n.hasProperty ("LastBassLoopCrc"));
    EXPECT_FALSE (n.hasProperty ("editBufferImage"));
    // The exact list also proves that the three values already present were not written again
    // during the migration.
    EXPECT_EQ (counter.changed, juce::StringArray ({ "editBufferImage", "LastBassLoopCrc" }));

    struct Row
    {
        const char* xml;
        CommType expected;
        const char* storedText;
    };
    // The default applies only where commType is missing. Text that is present but not recognised,
    // even empty or in the wrong case, reads as UnknownCommType and stays stored as it was.
    const Row rows[] = {
        { "<LumoAppProperties/>", SerialCommType, "SerialCommType" },
        { "<LumoAppProperties commType=\"SimulatorCommType\"/>", SimulatorCommType, "SimulatorCommType" },
        { "<LumoAppProperties commType=\"midicommtype\"/>", UnknownCommType, "midicommtype" },
        { "<LumoAppProperties commType=\"\"/>", UnknownCommType, "" },
    };
    for (const auto& row : rows)
    {
        auto node = juce::ValueTree::fromXml (row.xml);
        LumoAppProperties r;
        r.wrap (node);
        EXPECT_EQ (r.getCommType(), row.expected) << row.xml;
        EXPECT_EQ (node["commType"].toString(), row.storedText) << row.xml;
        EXPECT_TRUE (r.getWelcomeScreenActive()) << row.xml;
        EXPECT_EQ (r.getUserUuid().length(), 32) << row.xml;
    }
}

TEST (LumoAppPropertiesTest, CommTypeCallbackAndWrites)
{
    juce::ValueTree deviceTree ("PavonaType");
    LumoAppProperties writer, listener;
    writer.wrapOrCreate (deviceTree);
    // Wrapped after the writer has created the node, so both records share it. Here the parent is
    // passed, while the rows above pass the node itself.
    listener.wrap (deviceTree);
    std::vector<CommType> heard, heardByWriter;
    listener.onCommType = [&] (CommType t) { heard.push_back (t); };
    writer.onCommType = [&] (CommType t) { heardByWriter.push_back (t); };
    // Each record listens on its own handle and has to be registered by hand before its callback
    // can fire. The default was stored before this point and is therefore not heard.
    listener.valueTree.addListener (&listener);
    writer.valueTree.addListener (&writer);

    writer.setCommType (MidiCommType);
    writer.setCommType (MidiCommType); // unchanged: nothing announced
    writer.setCommType (SerialCommType);
    EXPECT_EQ (heard, (std::vector<CommType> { MidiCommType, SerialCommType }));
    EXPECT_TRUE (heardByWriter.empty());

    for (int i = 0; i < 4; ++i)
    {
        const auto text = CommTypes::toString ((CommType) i);
        // The values 0 to 2 survive the trip through text; the text for 3 reads back as
        // UnknownCommType.
        EXPECT_EQ (CommTypes::fromString (text), i < 3 ? (CommType) i : UnknownCommType) << text;
    }
}
