/*
 * Covers the event curve assignments record on its own: a created node gets 14 slots, each holding
 * 1, wrapped text is kept as it is, and the callback follows real changes of the text.
 */
#include "content/records/EventCurveAssignmentsEntry.h"

#include "content/records/Base64Block.h"

#include <gtest/gtest.h>

namespace
{
using Entry = EventCurveAssignmentsEntry;

TEST (EventCurveAssignmentsEntryTest, DefaultBlockIsOneBytePerSlotAllOne)
{
    juce::ValueTree preset ("PresetEntry");
    Entry entry;
    entry.wrapOrCreate (preset);
    const auto node = preset.getChildWithName (Entry::EventCurveAssignmentsId);
    ASSERT_TRUE (node.isValid());
    EXPECT_EQ (node.getProperty (Entry::EventCurveAssignmentsNamePropertyId).toString(), "");

    juce::MemoryBlock block;
    ASSERT_TRUE (Base64Block::decode (node.getProperty (Entry::EventCurveAssignmentsDataPropertyId), block));
    // The default holds one byte per slot, so a change in the number of slots changes this size.
    ASSERT_EQ ((int)block.getSize(), 14);
    for (size_t i = 0; i < block.getSize(); ++i)
        EXPECT_EQ ((int)(juce::uint8)block[i], 1) << i;
}

TEST (EventCurveAssignmentsEntryTest, StoredBlocksAreNeverValidated)
{
    for (const juce::String text : { "", "AQ==", "not base64 at all" })
    {
        juce::ValueTree node (Entry::EventCurveAssignmentsId);
        node.setProperty (Entry::EventCurveAssignmentsDataPropertyId, text, nullptr);
        Entry entry;
        // Unlike creation, binding to an existing node does not put the default in place of empty
        // or undecodable text.
        entry.wrap (node);
        EXPECT_EQ (node.getProperty (Entry::EventCurveAssignmentsDataPropertyId).toString(), text);
    }
}

TEST (EventCurveAssignmentsEntryTest, SetterNotifiesOwnCallbackOnlyOnChangeWhateverTheFlag)
{
    juce::ValueTree preset ("PresetEntry");
    Entry entry;
    entry.wrapOrCreate (preset);
    juce::StringArray heard;
    entry.onCurveAssignmentsData = [&] (const juce::String& text) { heard.add (text); };
    entry.valueTree.addListener (&entry);

    entry.setEventCurveAssignmentsData ("AwQFBg==", false);
    // Repeating the stored text produces no second entry in heard, although the flag has changed.
    entry.setEventCurveAssignmentsData ("AwQFBg==", true);
    entry.setEventCurveAssignmentsData ("AQ==", true);
    // The entry is a plain pointer in the listener list, so it is taken out before it goes out of
    // scope.
    entry.valueTree.removeListener (&entry);

    EXPECT_EQ (heard, juce::StringArray ({ "AwQFBg==", "AQ==" }));
}
} // namespace
