/*
 * Checks a modifier record in three respects: the properties it is created with, the packed
 * default block among them, and its callbacks. The block is verified twice, first byte by byte and
 * then through ModifierTranslationLayer, which turns the same text into named fields and back. The
 * callback test mixes the record's setters with direct property writes on its node.
 */
#include "content/records/ModifierEntry.h"

#include "content/records/Base64Block.h"
#include "content/records/ModifierTranslationLayer.h"

#include <gtest/gtest.h>

namespace
{
TEST (ModifierEntryTest, CreatedModifierHoldsItsDefaultsInOrder)
{
    juce::ValueTree list ("ModifierList");
    ModifierEntry entry;
    entry.wrapOrCreate (list);
    const auto& node = entry.valueTree;

    const std::pair<juce::Identifier, juce::var> expected[] = {
        { ModifierEntry::ChainIndexPropertyId, 0 },
        { ModifierEntry::PrioIndexPropertyId, 0 },
        { ModifierEntry::ModifierDataPropertyId, ModifierEntry::defaultPartModifierString },
        { ModifierEntry::ModifierUuidPropertyId, "" },
        { ModifierEntry::GestureUuidPropertyId, "" },
        { ModifierEntry::ModifierTypeId, "MOD_NONE" },
        { ModifierEntry::EventsInSourceId, "default note source" },
        { ModifierEntry::EventsInLengthId, "default" },
        { ModifierEntry::EventsInGainId, "1.0" },
        { ModifierEntry::EventsOutCurveId, "linear" },
    };
    // Asserting the count first keeps the loop from reading past the end of the expected table.
    ASSERT_EQ (node.getNumProperties(), (int) std::size (expected));
    for (int i = 0; i < node.getNumProperties(); ++i)
    {
        // ValueTree keeps properties in the order they were first set, so this also fixes the
        // order in which a new modifier writes them.
        EXPECT_EQ (node.getPropertyName (i), expected[i].first);
        EXPECT_EQ (node.getProperty (expected[i].first), expected[i].second) << expected[i].first.toString();
    }
    // This identifier is separate from the modifier uuid above, which does exist on a new node as
    // an empty string.
    EXPECT_FALSE (node.hasProperty (ModifierEntry::UuidPropertyId));
    EXPECT_EQ (node.getNumChildren(), 0);
}

TEST (ModifierEntryTest, DefaultBlockIs176BytesWithItsEightNonZeroBytes)
{
    const auto& text = ModifierEntry::defaultPartModifierString;
    // 176 bytes take 59 groups of three with one padding character, giving 236 characters. A full
    // 177-byte record has the same text length, so the decoded size is checked too.
    EXPECT_EQ (text.length(), 236);
    juce::MemoryBlock block;
    ASSERT_TRUE (Base64Block::decode (text, block));
    ASSERT_EQ (block.getSize(), 176u);

    const std::pair<int, int> nonZero[] = { { 0, 0x02 },  { 11, 0x01 }, { 23, 0x01 }, { 24, 0x08 },
                                            { 29, 0x04 }, { 40, 0x01 }, { 44, 0x01 }, { 46, 0x20 } };
    // The block starts zeroed and only the listed offsets are filled in, so the comparison also
    // proves that the other 168 bytes are zero.
    juce::MemoryBlock expected (176, true);
    for (auto [offset, value] : nonZero)
        expected[(size_t) offset] = (char) value;
    EXPECT_EQ (block, expected);

    // One byte short of a record: it decodes as if padded with a zero byte.
    ModifierTranslationLayer layer;
    ASSERT_TRUE (layer.decode (text));
    EXPECT_EQ (layer.modifierTypeCode, 2);
    EXPECT_EQ (layer.metricSourceStride[0], 1);
    EXPECT_EQ (layer.metricSourceModifierRef[2][0], 1);
    EXPECT_EQ (layer.metricSourceModifierRef[2][1], 8);
    EXPECT_EQ (layer.eventsInModifierRef[0], 4);
    EXPECT_EQ (layer.metricOutLength[1], 1);
    EXPECT_EQ (layer.metricOutCurve[1], 1);
    EXPECT_EQ (layer.eventsOutCurve, 0x20);
    // The block stores zero here and decoding keeps it, although the separate gain property of a
    // new modifier says "1.0".
    EXPECT_EQ (layer.eventsInGain, 0);
    // Encoding writes the full 177 bytes, so the block needs its padding zero before the two texts
    // can match.
    block.append ("\0", 1);
    EXPECT_EQ (layer.encode(), Base64Block::encode (block));
}

TEST (ModifierEntryTest, SettersAndCallbacks)
{
    juce::ValueTree list ("ModifierList");
    ModifierEntry entry;
    entry.wrapOrCreate (list);
    juce::StringArray heard;
    entry.onModifierData = [&] (const juce::String& v) { heard.add ("data=" + v); };
    entry.onModifierType = [&] (const juce::String& v) { heard.add ("type=" + v); };
    entry.onEventsInSource = [&] (const juce::String& v) { heard.add ("source=" + v); };
    entry.onChainIndex = [&] (int v) { heard.add ("chain=" + juce::String (v)); };
    entry.onUuid = [&] (const juce::String& v) { heard.add ("uuid=" + v); };
    // The entry listens on the parent list; JUCE passes property changes of a child up to
    // listeners on its ancestors.
    list.addListener (&entry);

    entry.setModifierData ("AAAA", false);
    entry.setModifierType ("Chord", false);
    // Same type as before, so only one "type=Chord" is expected despite the changed flag.
    entry.setModifierType ("Chord", true);
    entry.setEventsInSource ("Secondary Note Source", true);
    entry.valueTree.setProperty (ModifierEntry::ChainIndexPropertyId, 3, nullptr);
    // The property is absent on a new modifier, so this write adds it, and adding is reported just
    // like a change.
    entry.valueTree.setProperty (ModifierEntry::UuidPropertyId, "u", nullptr);
    entry.valueTree.setProperty (ModifierEntry::PrioIndexPropertyId, 1, nullptr); // no callback set
    list.removeListener (&entry);

    EXPECT_EQ (heard,
               juce::StringArray ({ "data=AAAA", "type=Chord", "source=Secondary Note Source", "chain=3", "uuid=u" }));
}
} // namespace
