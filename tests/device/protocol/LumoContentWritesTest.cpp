// The blocks of every content push, byte by byte.
#include "device/protocol/LumoContentWrites.h"
#include "device/state/LumoLoopData.h"
#include "device/state/LumoMode.h"
#include "device/state/LumoUserParams.h"
#include "foundation/Crc16.h"
#include "support/LogLineRecorder.h"

#include <gtest/gtest.h>

#include <numeric>

namespace
{
using W = LumoContentWrites;
using Bytes = std::vector<juce::uint8>;

// Starts a new Crc16 on each call, so no earlier bytes enter the sum.
juce::uint16 crcOf (const juce::uint8* bytes, size_t count)
{
    Crc16 crc;
    return crc.update (bytes, count);
}

// The values wrap after 255, so counting (300) holds 0 to 255 and then 0 to 43. Comparisons that
// should notice a shift rely on this rising order.
Bytes counting (int count, int start = 0)
{
    Bytes bytes ((size_t) count);
    std::iota (bytes.begin(), bytes.end(), (juce::uint8) start);
    return bytes;
}

juce::String base64Of (const Bytes& bytes)
{
    return juce::Base64::toBase64 (bytes.data(), bytes.size());
}

// Splits the text at spaces and skips empty tokens, so a double space adds no byte. Literals that
// are continued on the next line need their trailing space, or the last byte of one and the first
// of the next would merge into one token.
Bytes hex (const char* text)
{
    Bytes bytes;
    for (const auto& token : juce::StringArray::fromTokens (text, " ", ""))
        if (token.isNotEmpty())
            bytes.push_back ((juce::uint8) token.getHexValue32());
    return bytes;
}

/** Expects CRC (high first) of the covered bytes, then the part index. */
void expectHead (const Bytes& block, size_t coveredFrom, juce::uint8 partIndex)
{
    // A failed assertion leaves only this helper and the calling test goes on. The size has to be
    // known before bytes 0 to 2 are read. coveredFrom must not exceed the block's size, as the
    // count below is their unsigned difference.
    ASSERT_GE (block.size(), 3u);
    const auto crc = crcOf (block.data() + coveredFrom, block.size() - coveredFrom);
    EXPECT_EQ (block[0], crc >> 8);
    EXPECT_EQ (block[1], crc & 0xff);
    EXPECT_EQ (block[2], partIndex);
}
} // namespace

TEST (LumoContentWritesTest, SeekersAndModifiersGoOneRecordPerBlockWithTheirSaveParameter)
{
    // The second text is two bytes too long on purpose. The start values differ so that records
    // sent in the wrong order would fail the comparison.
    const std::vector<Bytes> seekers { counting (28, 0), counting (30, 40), counting (28, 100) };
    const auto push = W::makeRecordListPush (TYPE_MR_SKR, W::seekerBytes, W::seekerSaveParameter, LumoMode::Drums,
                                             { base64Of (seekers[0]), base64Of (seekers[1]), base64Of (seekers[2]) },
                                             "queueSeekerData");
    ASSERT_TRUE (push.has_value());
    EXPECT_EQ (push->blobType, TYPE_MR_SKR);
    EXPECT_EQ (push->saveParameter, 9);
    ASSERT_EQ (push->blocks.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        const auto& block = push->blocks[i];
        // Three bytes of head, two for the CRC and one for the part, and 28 of record. The CRC
        // starts at byte 3 and so leaves out the part index.
        ASSERT_EQ (block.size(), 31u);
        expectHead (block, 3, 3); // Drums is the instrument's part 3
        // A text of 30 bytes sends its first 28, with the CRC over those.
        EXPECT_TRUE (std::equal (block.begin() + 3, block.end(), seekers[i].begin()));
    }

    const auto modifiers =
        W::makeRecordListPush (TYPE_MODIFIER, W::modifierBytes, W::modifierSaveParameter, LumoMode::Lead,
                               { base64Of (counting (177, 9)) }, "queueModifierData");
    ASSERT_TRUE (modifiers.has_value());
    EXPECT_EQ (modifiers->saveParameter, 8);
    ASSERT_EQ (modifiers->blocks.size(), 1u);
    ASSERT_EQ (modifiers->blocks[0].size(), 180u);
    expectHead (modifiers->blocks[0], 3, 0); // Lead is part 0

    // An empty list gives no transfer instead of one without blocks.
    EXPECT_FALSE (W::makeRecordListPush (TYPE_MR_SKR, 28, 9, LumoMode::Bass, {}, "queueSeekerData").has_value());
}

TEST (LumoContentWritesTest, ContentThatDoesNotFitItsBlockRefusesTheWholeTransfer)
{
    const auto good = base64Of (counting (28));
    // Each case leaves fewer than 28 usable bytes: a character outside the alphabet, a group of
    // one character, a record one byte short, and nothing at all. Too long is accepted, too short
    // is not.
    const struct
    {
        const char* name;
        juce::String text;
    } cases[] = {
        { "not Base64", "AAAA*AAA" },
        { "cut group", "AAAAA" },
        { "27 bytes", base64Of (counting (27)) },
        { "empty text", "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LogLineRecorder log;
        // The bad text stands between two good ones, so a push that skipped it would still have
        // two blocks to send. The whole list is refused instead, and the log names the record
        // counted from 1.
        EXPECT_FALSE (
            W::makeRecordListPush (TYPE_MR_SKR, 28, 9, LumoMode::Bass, { good, c.text, good }, "queueSeekerData")
                .has_value());
        EXPECT_EQ (log.count ("ERROR --- queueSeekerData (record 2 of 3)"), 1) << log.text();

        juce::MemoryBlock record;
        // The same texts are refused when a single record is decoded without the list around it.
        EXPECT_FALSE (W::decodeRecord (c.text, 28, record, "queueSeekerData"));
    }
}

TEST (LumoContentWritesTest, LoopMetadataIsTwentyLittleEndianBytesBehindCrcPartAndZero)
{
    // The node has no properties yet, so each field is packed as zero. The CRC of twenty zero
    // bytes is 0 as well, which leaves the part index 1 of Chords as the one byte that is set.
    juce::ValueTree node (LumoLoopData::LoopDataId);
    LumoLoopData loop;
    loop.wrap (node);
    EXPECT_EQ (
        W::makeLoopMetadataPush (LumoMode::Chords, loop).blocks,
        (std::vector<Bytes> { Bytes { 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } }));

    // The property is given as a 64-bit value because the numbers are unsigned 32-bit ones:
    // 0xfffffffe below would not fit a signed int.
    node.setProperty (LumoLoopData::WriteIndexPropertyId, (juce::int64) 0x11223344, nullptr);
    node.setProperty (LumoLoopData::RecordStartTimePropertyId, 5, nullptr);
    node.setProperty (LumoLoopData::RecordStopTimePropertyId, (juce::int64) 0xfffffffe, nullptr);
    node.setProperty (LumoLoopData::LastEventTimePropertyId, 258, nullptr);
    // 0x10004 keeps its low 16 bits, which are 4. The upper part must not spill into the two bytes
    // behind the field, which stay zero.
    node.setProperty (LumoLoopData::NBarsPropertyId, 0x10004, nullptr); // cut to 16 bits
    const auto push = W::makeLoopMetadataPush (LumoMode::Drums, loop);
    EXPECT_EQ (push.blobType, TYPE_ML_META_XFER);
    EXPECT_EQ (push.saveParameter, BulkTransferOperation::noSaveParameter);
    ASSERT_EQ (push.blocks.size(), 1u);
    const auto& block = push.blocks[0];
    // The comparison starts at the zero byte in front of the record, then takes the five fields in
    // the order in which they were set above, low byte first.
    EXPECT_EQ (Bytes (block.begin() + 3, block.end()),
               hex ("00 44 33 22 11 05 00 00 00 fe ff ff ff 02 01 00 00 04 00 00 00"));
    // The CRC starts at byte 4 here, so it covers neither the part index nor the zero byte.
    expectHead (block, 4, 3);
}

TEST (LumoContentWritesTest, LoopEventsGoInChunksOfFiveHundredWithLengthThenOffset)
{
    // A block is 12 bytes of head and up to 500 of data. 4096 bytes make eight full blocks and one
    // of 96 + 12 = 108, and 501 bytes leave a single byte for a second block of 13. Exactly 500
    // must not add an empty block.
    const struct
    {
        int bytes;
        std::vector<size_t> blockSizes;
    } cases[] = {
        { 4096, { 512, 512, 512, 512, 512, 512, 512, 512, 108 } },
        { 500, { 512 } },
        { 501, { 512, 13 } },
        { 1, { 13 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bytes);
        // The values repeat every 256 bytes while chunks start every 500, so neighbouring chunks
        // begin differently, with 3 and then 247. Swapped chunks would therefore show in the
        // joined data.
        const auto events = counting (c.bytes, 3);
        const auto push = W::makeLoopEventPush (LumoMode::Bass, base64Of (events), "queueLoopData");
        ASSERT_TRUE (push.has_value());
        EXPECT_EQ (push->blobType, TYPE_ML_DATA_XFER);
        EXPECT_EQ (push->saveParameter, BulkTransferOperation::noSaveParameter);
        ASSERT_EQ (push->blocks.size(), c.blockSizes.size());

        Bytes joined;
        for (size_t i = 0; i < push->blocks.size(); ++i)
        {
            const auto& block = push->blocks[i];
            ASSERT_EQ (block.size(), c.blockSizes[i]);
            // The CRC covers length, offset and data together. Bass is part 2.
            expectHead (block, 4, 2);
            EXPECT_EQ (block[3], 0);
            const auto length = juce::ByteOrder::littleEndianInt (block.data() + 4);
            const auto offset = juce::ByteOrder::littleEndianInt (block.data() + 8);
            // The length counts the data alone, without the 12 bytes of head.
            EXPECT_EQ (length, block.size() - 12);
            EXPECT_EQ (offset, 500 * i);
            joined.insert (joined.end(), block.begin() + 12, block.end());
        }
        EXPECT_EQ (joined, events);
    }

    // An empty text is refused without an error in the log, while a text that cannot be decoded
    // leaves one. The silent case has to be checked first, as both share this recorder.
    LogLineRecorder log;
    EXPECT_FALSE (W::makeLoopEventPush (LumoMode::Bass, {}, "queueLoopData").has_value());
    EXPECT_EQ (log.count ("ERROR"), 0);
    EXPECT_FALSE (W::makeLoopEventPush (LumoMode::Bass, "@@@@", "queueLoopData").has_value());
    EXPECT_EQ (log.count ("ERROR --- queueLoopData"), 1);
}

TEST (LumoContentWritesTest, CurveBlocksCarryTheirRecordBehindCrcAndPart)
{
    // Records of ones keep the expected block simple: the part index of Chords is 1 too, so 17
    // ones with the CRC written over the first two are the whole block.
    const Bytes ones14 (14, 1), ones47 (47, 1);
    const auto event = W::makeCurvePush (TYPE_EVENT_CURVES, LumoMode::Chords, ones14.data(), 14);
    EXPECT_EQ (event.blobType, TYPE_EVENT_CURVES);
    ASSERT_EQ (event.blocks.size(), 1u);
    const auto crc = crcOf (ones14.data(), 14);
    Bytes expected (17, 1);
    expected[0] = (juce::uint8) (crc >> 8);
    expected[1] = (juce::uint8) (crc & 0xff);
    EXPECT_EQ (event.blocks[0], expected);

    // Only the part index changes for Drums. The CRC stays the same because it is taken over the
    // record alone.
    expected[2] = 3;
    EXPECT_EQ (W::makeCurvePush (TYPE_EVENT_CURVES, LumoMode::Drums, ones14.data(), 14).blocks[0], expected);

    const auto gesture = W::makeCurvePush (TYPE_GESTURE_CURVES, LumoMode::Lead, ones47.data(), 47);
    ASSERT_EQ (gesture.blocks.size(), 1u);
    EXPECT_EQ (gesture.blocks[0].size(), 50u);

    // A Bezier text of 300 bytes sends its first 256.
    juce::MemoryBlock record;
    // The record size is passed to the decoder and again to the push, and the two have to agree,
    // since the push gets a bare pointer with a count.
    ASSERT_TRUE (W::decodeRecord (base64Of (counting (300)), 256, record, "queueBezierCurves"));
    const auto bezier =
        W::makeCurvePush (TYPE_BEZIER, LumoMode::Bass, static_cast<const juce::uint8*> (record.getData()), 256);
    ASSERT_EQ (bezier.blocks.size(), 1u);
    ASSERT_EQ (bezier.blocks[0].size(), 259u);
    expectHead (bezier.blocks[0], 3, 2);
    EXPECT_EQ (Bytes (bezier.blocks[0].begin() + 3, bezier.blocks[0].end()), counting (256));
}

TEST (LumoContentWritesTest, UserParametersPackIntoTheInstrumentsLayout)
{
    // The parent is empty, so wrapOrCreate makes a new node and the bytes below are those of its
    // default values.
    juce::ValueTree parent ("Lumo");
    LumoUserParams params;
    params.wrapOrCreate (parent);
    const auto block = W::packUserParams (params);
    EXPECT_EQ (Bytes (block.begin(), block.end()), hex ("05 00 00 00 00 00 00 00 00 00 B4 42 00 00 40 40 "
                                                        "00 00 90 41 00 00 00 40 C3 F5 1C 41 00 80 BB 44 "
                                                        "00 40 1C 45 4B 00 00 00 9A 99 99 3F 00 00 70 41 "
                                                        "64 00 7F 00 7F 00 55 1D AA 22 4C 1D 32 00 00 00 "
                                                        "0A 00 00 00 00 00 16 44 CD CC CC 3C 17 B7 51 38 "
                                                        "14 00 00 00"));

    const auto push = W::makeUserConfigPush (block.data());
    EXPECT_EQ (push.blobType, TYPE_USER_PARAMS);
    ASSERT_EQ (push.blocks.size(), 1u);
    // Two bytes of CRC and 84 of parameters. This block has no part index, so the CRC covers
    // everything from byte 2 on.
    ASSERT_EQ (push.blocks[0].size(), 86u);
    const auto crc = crcOf (block.data(), block.size());
    EXPECT_EQ (push.blocks[0][0], crc >> 8);
    EXPECT_EQ (push.blocks[0][1], crc & 0xff);
    EXPECT_TRUE (std::equal (block.begin(), block.end(), push.blocks[0].begin() + 2));

    // No node: 84 zeros, CRC 0, still a block.
    LumoUserParams unbound;
    // An unbound object has no values to pack and gives zeros instead of a failure. The push is
    // built from them all the same.
    const auto zeros = W::packUserParams (unbound);
    EXPECT_EQ (Bytes (zeros.begin(), zeros.end()), Bytes (84, 0));
    EXPECT_EQ (W::makeUserConfigPush (zeros.data()).blocks[0], Bytes (86, 0));

    // Integer fields are cut to their width, fractions dropped.
    params.valueTree.setProperty (LumoUserParams::MidiNoteOnVelMaxPropertyId, 0x1ff, nullptr);
    // 7509.9 becomes 7509, which is 0x1d55 and is stored as 0x55, 0x1d in bytes 54 and 55.
    // Rounding would give 0x56 in the first of them.
    params.valueTree.setProperty (LumoUserParams::MidiPitchBendMinPropertyId, 7509.9, nullptr);
    const auto cut = W::packUserParams (params);
    // 0x1ff loses its ninth bit and leaves 0xff in byte 50.
    EXPECT_EQ (cut[50], 0xff);
    EXPECT_EQ (cut[54], 0x55);
    EXPECT_EQ (cut[55], 0x1d);
}
