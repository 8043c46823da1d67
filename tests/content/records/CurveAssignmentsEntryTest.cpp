/*
 * Runs one set of tests over both curve assignments records, event and gesture. Each traits struct
 * maps a record's own identifiers, slot count and setter onto common names, and the typed tests
 * reach the record through those names alone. The tests cover the default block, the acceptance of
 * arbitrary stored text, and change callbacks.
 */
#include "content/records/EventCurveAssignmentsEntry.h"
#include "content/records/GestureCurveAssignmentsEntry.h"

#include "content/records/Base64Block.h"

#include <gtest/gtest.h>

namespace
{
/** What the typed tests need to know about each curve assignments record. */
struct EventTraits
{
    using Entry = EventCurveAssignmentsEntry;
    static const juce::Identifier& id() { return Entry::EventCurveAssignmentsId; }
    static const juce::Identifier& nameId() { return Entry::EventCurveAssignmentsNamePropertyId; }
    static const juce::Identifier& dataId() { return Entry::EventCurveAssignmentsDataPropertyId; }
    static constexpr int expectedSlots = 14;
    // The setters have different names in the two records, so this wrapper gives the typed tests
    // one call to make.
    static void setData (Entry& e, const juce::String& d, bool n) { e.setEventCurveAssignmentsData (d, n); }
};

struct GestureTraits
{
    using Entry = GestureCurveAssignmentsEntry;
    static const juce::Identifier& id() { return Entry::GestureCurveAssignmentsId; }
    static const juce::Identifier& nameId() { return Entry::GestureCurveAssignmentsNamePropertyId; }
    static const juce::Identifier& dataId() { return Entry::GestureCurveAssignmentsDataPropertyId; }
    static constexpr int expectedSlots = 47;
    static void setData (Entry& e, const juce::String& d, bool n) { e.setGestureCurveAssignmentsData (d, n); }
};

struct TraitsNames
{
    // GoogleTest calls this for each type in the list and puts the result into the test names, so
    // that a failure shows which record it belongs to. A third traits type would need its own
    // branch, or it would be reported as "Gesture".
    template <typename T>
    static std::string GetName (int)
    {
        return std::is_same_v<T, EventTraits> ? "Event" : "Gesture";
    }
};

template <typename Traits>
struct CurveAssignmentsEntryTest : ::testing::Test
{
};

using AllTraits = ::testing::Types<EventTraits, GestureTraits>;
TYPED_TEST_SUITE (CurveAssignmentsEntryTest, AllTraits, TraitsNames);

TYPED_TEST (CurveAssignmentsEntryTest, DefaultBlockIsOneBytePerSlotAllOne)
{
    using T = TypeParam;
    juce::ValueTree preset ("PresetEntry");
    typename T::Entry entry;
    entry.wrapOrCreate (preset);
    const auto node = preset.getChildWithName (T::id());
    ASSERT_TRUE (node.isValid());
    EXPECT_EQ (node.getProperty (T::nameId()).toString(), "");

    juce::MemoryBlock block;
    ASSERT_TRUE (Base64Block::decode (node.getProperty (T::dataId()), block));
    // Comparing the size with ASSERT stops the test before the loop, which only checks the bytes
    // that are there and would pass on an empty block.
    ASSERT_EQ ((int) block.getSize(), T::expectedSlots);
    for (size_t i = 0; i < block.getSize(); ++i)
        EXPECT_EQ ((int) (juce::uint8) block[i], 1) << i;
}

TYPED_TEST (CurveAssignmentsEntryTest, StoredBlocksAreNeverValidated)
{
    using T = TypeParam;
    // Wrapping must leave the text exactly as stored, even when it is empty or cannot be decoded.
    // Code that reads the slots therefore cannot rely on a bound record having the full slot
    // count.
    for (const juce::String text : { "", "AQ==", "not base64 at all" })
    {
        juce::ValueTree node (T::id());
        node.setProperty (T::dataId(), text, nullptr);
        typename T::Entry entry;
        entry.wrap (node);
        EXPECT_EQ (node.getProperty (T::dataId()).toString(), text);
    }
}

TYPED_TEST (CurveAssignmentsEntryTest, SetterNotifiesOwnCallbackOnlyOnChangeWhateverTheFlag)
{
    using T = TypeParam;
    juce::ValueTree preset ("PresetEntry");
    typename T::Entry entry;
    entry.wrapOrCreate (preset);
    juce::StringArray heard;
    entry.onCurveAssignmentsData = [&] (const juce::String& text) { heard.add (text); };
    entry.valueTree.addListener (&entry);

    // Three calls give two notifications: the first changes the text with the flag off, the second
    // repeats it and stays silent, the third changes it again.
    T::setData (entry, "AwQFBg==", false);
    T::setData (entry, "AwQFBg==", true);
    T::setData (entry, "AQ==", true);
    entry.valueTree.removeListener (&entry);

    EXPECT_EQ (heard, juce::StringArray ({ "AwQFBg==", "AQ==" }));
}
} // namespace
