/*
 * Covers the gesture curve assignments record on its own: a created node gets 47 slots, each
 * holding 1, while wrapping keeps any stored text, and the callback fires once per actual change.
 */
#include "content/records/GestureCurveAssignmentsEntry.h"

#include "content/records/Base64Block.h"

#include <gtest/gtest.h>

namespace
{
using Entry = GestureCurveAssignmentsEntry;

TEST (GestureCurveAssignmentsEntryTest, DefaultBlockIsOneBytePerSlotAllOne)
{
    juce::ValueTree preset ("PresetEntry");
    Entry entry;
    entry.wrapOrCreate (preset);
    const auto node = preset.getChildWithName (Entry::GestureCurveAssignmentsId);
    ASSERT_TRUE (node.isValid());
    EXPECT_EQ (node.getProperty (Entry::GestureCurveAssignmentsNamePropertyId).toString(), "");

    juce::MemoryBlock block;
    ASSERT_TRUE (
        Base64Block::decode (node.getProperty (Entry::GestureCurveAssignmentsDataPropertyId), block));
    // The size is asserted before the loop because the loop's bound comes from the block itself
    // and would accept a shorter one.
    ASSERT_EQ ((int)block.getSize(), 47);
    for (size_t i = 0; i < block.getSize(); ++i)
        EXPECT_EQ ((int)(juce::uint8)block[i], 1) << i;
}

TEST (GestureCurveAssignmentsEntryTest, StoredBlocksAreNeverValidated)
{
    // Empty, short and undecodable texts all have to survive binding unchanged, so readers of the
    // data must cope with any length.
    for (const juce::String text : { "", "AQ==", "not base64 at all" })
    {
        juce::ValueTree node (Entry::GestureCurveAssignmentsId);
        node.setProperty (Entry::GestureCurveAssignmentsDataPropertyId, text, nullptr);
        Entry entry;
        entry.wrap (node);
        EXPECT_EQ (node.getProperty (Entry::GestureCurveAssignmentsDataPropertyId).toString(), text);
    }
}

TEST (GestureCurveAssignmentsEntryTest, SetterNotifiesOwnCallbackOnlyOnChangeWhateverTheFlag)
{
    juce::ValueTree preset ("PresetEntry");
    Entry entry;
    entry.wrapOrCreate (preset);
    juce::StringArray heard;
    entry.onCurveAssignmentsData = [&] (const juce::String& text) { heard.add (text); };
    entry.valueTree.addListener (&entry);

    // The callback is expected even with the flag off; what decides is whether the text differs
    // from the stored one.
    entry.setGestureCurveAssignmentsData ("AwQFBg==", false);
    entry.setGestureCurveAssignmentsData ("AwQFBg==", true);
    entry.setGestureCurveAssignmentsData ("AQ==", true);
    entry.valueTree.removeListener (&entry);

    EXPECT_EQ (heard, juce::StringArray ({ "AwQFBg==", "AQ==" }));
}
} // namespace
