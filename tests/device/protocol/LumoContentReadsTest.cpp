// Request blocks of the content reads, their completion test, and the parsing
// of what the instrument answers, short and damaged blocks included.
#include "device/protocol/LumoContentReads.h"
#include "device/state/LumoMode.h"
#include "foundation/Crc16.h"

#include <gtest/gtest.h>

namespace
{
using R = LumoContentReads;
using Bytes = std::vector<juce::uint8>;
using Blocks = BulkTransferOperation::Blocks;

// Reads the four bytes from `at` on as a little-endian number, with no bounds check of its own, so
// a caller asserts the size of the block first.
juce::uint32 le32 (const Bytes& b, size_t at)
{
    return juce::ByteOrder::littleEndianInt (b.data() + at);
}

/** A received block: CRC over [crcStart, end), the rest of the head, data. */
Bytes receivedBlock (Bytes head, const Bytes& data, int crcStart)
{
    // The head is completed in place: whatever it holds in bytes 0 and 1 is replaced by the CRC,
    // high byte first. crcStart has to be 2 or more, or the sum would cover bytes that are
    // overwritten afterwards. Head bytes from 2 up to crcStart stay outside the sum.
    Bytes block = head;
    block.insert (block.end(), data.begin(), data.end());
    Crc16 crc;
    crc.update (block.data() + crcStart, block.size() - (size_t) crcStart);
    block[0] = (juce::uint8) (crc.getValue() >> 8);
    block[1] = (juce::uint8) (crc.getValue() & 0xff);
    return block;
}

// The steps of 13 wrap at 256 and, 13 being odd, run through all 256 byte values before they
// repeat, so data shifted by a few bytes fails a comparison. pattern (3, 1) is 1, 14, 27.
Bytes pattern (size_t count, int seed)
{
    Bytes bytes (count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = (juce::uint8) (seed + 13 * (int) i);
    return bytes;
}

/** The blocks of a record-list answer: count in byte 3 of the first head. */
Blocks recordAnswer (int count, const Bytes& payload, size_t perBlock = 500)
{
    Blocks blocks;
    // The check for an empty list lets an empty payload through once, giving one block that is a
    // bare head. Without it recordAnswer (0, {}) would have no block to carry its count of zero.
    for (size_t at = 0; at < payload.size() || blocks.empty(); at += perBlock)
    {
        // The last block takes what is left: 3540 bytes become seven blocks with 500 bytes of data
        // and one with 40.
        const auto end = juce::jmin (payload.size(), at + perBlock);
        blocks.push_back (receivedBlock ({ 0, 0, 2, (juce::uint8) count, 0, 0, 0, 0, 0, 0, 0, 0 },
                                         Bytes (payload.begin() + (long) at, payload.begin() + (long) end),
                                         R::recordCrcStart));
    }
    return blocks;
}
} // namespace

TEST (LumoContentReadsTest, RequestBlocksOfEveryRead)
{
    // Twenty records of 177 bytes make 3540 bytes, asked for in seven requests of 500 and a last
    // one of 40.
    const auto modifiers = R::makeRecordListRead (TYPE_MODIFIER, LumoMode::Bass, 177, R::modifierCount);
    EXPECT_EQ (modifiers.blobType, TYPE_MODIFIER);
    EXPECT_TRUE (modifiers.isPull);
    EXPECT_TRUE (modifiers.tolerateTxFailure);
    ASSERT_EQ (modifiers.blocks.size(), 8u);
    for (size_t i = 0; i < 8; ++i)
    {
        const auto& b = modifiers.blocks[i];
        ASSERT_EQ (b.size(), 12u);
        // The two CRC bytes stay zero in a record-list request. Byte 2 is the instrument's own
        // index for the part, which is 2 for Bass.
        EXPECT_EQ (Bytes (b.begin(), b.begin() + 4), (Bytes { 0, 0, 2, 0 }));
        EXPECT_EQ (le32 (b, 4), 500 * i); // offset before length
        EXPECT_EQ (le32 (b, 8), i < 7 ? 500u : 40u);
    }

    const auto seekers = R::makeRecordListRead (TYPE_MR_SKR, LumoMode::Drums, 28, R::seekerCount);
    ASSERT_EQ (seekers.blocks.size(), 2u);
    // The 24 seekers of 28 bytes make 672 bytes, so the second request starts at 500, written as
    // 0xf4, 1, and asks for the remaining 172.
    EXPECT_EQ (seekers.blocks[1], (Bytes { 0, 0, 3, 0, 0xf4, 1, 0, 0, 172, 0, 0, 0 }));

    const auto events = R::makeLoopEventRead (LumoMode::Lead);
    EXPECT_EQ (events.blobType, TYPE_ML_DATA_XFER);
    EXPECT_FALSE (events.tolerateTxFailure);
    // The events are read as 4096 bytes: eight requests of 500 and one of 96.
    ASSERT_EQ (events.blocks.size(), 9u);
    const auto& last = events.blocks[8];
    ASSERT_EQ (last.size(), 12u);
    EXPECT_EQ (le32 (last, 4), 96u);   // length first
    EXPECT_EQ (le32 (last, 8), 4000u); // then offset
    // A loop event request does carry a CRC. It covers the length and the offset, bytes 4 to 11,
    // and leaves out the part index in byte 2.
    Crc16 crc;
    crc.update (last.data() + 4, 8);
    EXPECT_EQ (last[0], crc.getValue() >> 8);
    EXPECT_EQ (last[1], crc.getValue() & 0xff);
    EXPECT_EQ (last[2], 0);

    const auto metadata = R::makeLoopMetadataRead (LumoMode::Chords);
    EXPECT_EQ (metadata.blobType, TYPE_ML_META_XFER);
    EXPECT_FALSE (metadata.tolerateTxFailure);
    // The metadata fits one answer, so its request is a bare head with neither length nor offset.
    EXPECT_EQ (metadata.blocks, (Blocks { { 0, 0, 1 } }));

    for (auto type : { TYPE_BEZIER, TYPE_EVENT_CURVES, TYPE_GESTURE_CURVES })
    {
        const auto curve = R::makeCurveRead (type, LumoMode::Drums);
        EXPECT_EQ (curve.blobType, type);
        EXPECT_TRUE (curve.isPull);
        EXPECT_TRUE (curve.tolerateTxFailure);
        EXPECT_EQ (curve.blocks, (Blocks { { 0, 0, 3 } }));
    }
}

TEST (LumoContentReadsTest, ARecordListIsCompleteOnceTheAnnouncedRecordsArrived)
{
    // Two records of 177 bytes need 354 bytes behind the heads. One byte less keeps the read
    // going.
    EXPECT_TRUE (R::isRecordListComplete (recordAnswer (2, pattern (354, 1)), 177));
    EXPECT_FALSE (R::isRecordListComplete (recordAnswer (2, pattern (353, 1)), 177));
    // An announced count of zero is complete with the first head, as there is nothing to wait for.
    EXPECT_TRUE (R::isRecordListComplete (recordAnswer (0, {}), 28));
    // The 672 bytes arrive as 500 and 172, so the payloads of all blocks have to be added up
    // before they are compared with the count.
    EXPECT_TRUE (R::isRecordListComplete (recordAnswer (24, pattern (672, 1)), 28));

    // No count to read: the read goes on to its last request.
    EXPECT_FALSE (R::isRecordListComplete ({}, 28));
    // Three bytes end before byte 3, where the count stands.
    EXPECT_FALSE (R::isRecordListComplete ({ { 0, 0, 1 } }, 28));
    // Blocks shorter than their head count against what arrived.
    EXPECT_FALSE (R::isRecordListComplete ({ { 0, 0, 1, 1 } }, 28));
}

TEST (LumoContentReadsTest, RecordListsBecomeOneTextPerWholeRecord)
{
    R::Problems problems;
    // A record may straddle two blocks, since 500 is no multiple of 177, so the payloads have to
    // be joined before they are cut into records. Each 177 bytes give 59 Base64 groups, 236
    // characters without padding.
    const auto modifiers = R::parseRecordList (recordAnswer (20, pattern (3540, 5)), 177, problems);
    ASSERT_EQ (modifiers.size(), 20);
    for (const auto& text : modifiers)
        EXPECT_EQ (text.length(), 236);
    // The last record starts at byte 3363 and runs across the border at 3500 between the last two
    // blocks, which makes it a check of the joining.
    EXPECT_EQ (modifiers[19], juce::Base64::toBase64 (pattern (3540, 5).data() + 19 * 177, 177));
    EXPECT_EQ (problems.crcMismatches, 0);
    EXPECT_EQ (problems.shortBlocks, 0);
    EXPECT_FALSE (problems.partialRecord);

    const auto seekers = R::parseRecordList (recordAnswer (24, pattern (672, 9)), 28, problems);
    ASSERT_EQ (seekers.size(), 24);
    EXPECT_EQ (seekers[0].length(), 40);

    // A trailing part of a record is dropped, never read past.
    R::Problems cut;
    // 300 bytes hold one record of 177 and 123 bytes of the next. The result follows the bytes
    // that arrived, not the announced count of two.
    EXPECT_EQ (R::parseRecordList (recordAnswer (2, pattern (300, 1)), 177, cut).size(), 1);
    EXPECT_TRUE (cut.partialRecord);

    EXPECT_TRUE (R::parseRecordList ({}, 177, problems).isEmpty());
}

TEST (LumoContentReadsTest, ShortBlocksAddNothingAndCrcMismatchesAreCounted)
{
    // With 28 bytes per block each record gets a block of its own, so damage to one block stays
    // within one record.
    auto blocks = recordAnswer (2, pattern (56, 3), 28);
    ASSERT_EQ (blocks.size(), 2u);
    blocks.insert (blocks.begin() + 1, Bytes { 1, 2, 3, 4, 5 }); // shorter than its head
    blocks.push_back ({});
    // The insertion above moved the second record's block to index 2. Byte 20 lies behind the
    // 12-byte head, so this flips a bit of the data and leaves the stored CRC as it was.
    blocks[2][20] ^= 1; // damaged data

    R::Problems problems;
    const auto texts = R::parseRecordList (blocks, 28, problems);
    // The damaged record is still delivered: a CRC mismatch is counted but drops nothing. The two
    // short blocks are counted apart and do not show up as mismatches.
    ASSERT_EQ (texts.size(), 2);
    EXPECT_EQ (problems.shortBlocks, 2);
    EXPECT_EQ (problems.crcMismatches, 1);
    EXPECT_EQ (texts[0], juce::Base64::toBase64 (pattern (56, 3).data(), 28));

    // Loop events and curves: the whole payload behind each head as one text.
    const auto events = pattern (600, 2);
    Blocks eventBlocks { receivedBlock (Bytes (12, 0), Bytes (events.begin(), events.begin() + 500), 4),
                         receivedBlock (Bytes (12, 0), Bytes (events.begin() + 500, events.end()), 4) };
    R::Problems eventProblems;
    EXPECT_EQ (R::parsePayloadText (eventBlocks, 12, R::loopEventCrcStart, eventProblems),
               juce::Base64::toBase64 (events.data(), events.size()));
    EXPECT_EQ (eventProblems.crcMismatches, 0);

    const auto curve = pattern (256, 4);
    R::Problems curveProblems;
    // A curve block has a head of three bytes, so the two-byte block behind it adds nothing to the
    // text.
    EXPECT_EQ (
        R::parsePayloadText ({ receivedBlock ({ 0, 0, 1 }, curve, 3), { 7, 7 } }, 3, R::curveCrcStart, curveProblems),
        juce::Base64::toBase64 (curve.data(), curve.size()));
    EXPECT_EQ (curveProblems.shortBlocks, 1);
}

TEST (LumoContentReadsTest, LoopMetadataIsReadFromTheFirstBlockOnlyWhenLongEnough)
{
    // Four 32-bit fields, low byte first, then the number of bars in 16 bits and two reserved
    // bytes. The bytes 2, 1, 0, 0 read as 258, and the stop time lies above the signed 32-bit
    // range to show that it is read unsigned.
    const Bytes record { 0x44, 0x33, 0x22, 0x11, 5, 0, 0, 0, 0xfe, 0xff, 0xff, 0xff, 2, 1, 0, 0, 4, 0, 0, 0 };
    R::Problems problems;
    const auto metadata = R::parseLoopMetadata ({ receivedBlock ({ 0, 0, 3, 0 }, record, 4), { 1 } }, problems);
    ASSERT_TRUE (metadata.has_value());
    EXPECT_EQ (metadata->writeIndex, 0x11223344u);
    EXPECT_EQ (metadata->recordStartTime, 5u);
    EXPECT_EQ (metadata->recordStopTime, 0xfffffffeu);
    EXPECT_EQ (metadata->lastEventTime, 258u);
    EXPECT_EQ (metadata->nBars, 4);
    EXPECT_EQ (problems.crcMismatches, 0);

    // 22 bytes hold every field (the reserved two are missing): read, CRC differs.
    auto cut = receivedBlock ({ 0, 0, 3, 0 }, record, 4);
    // The head of 4, four fields of 4 and the 2 bytes of the bar count make 22. The CRC was taken
    // over all 20 record bytes, so it no longer matches.
    cut.resize (22);
    R::Problems cutProblems;
    EXPECT_TRUE (R::parseLoopMetadata ({ cut }, cutProblems).has_value());
    EXPECT_EQ (cutProblems.crcMismatches, 1);

    // One byte less cuts the bar count in half, and no metadata is returned at all.
    cut.resize (21);
    EXPECT_FALSE (R::parseLoopMetadata ({ cut }, problems).has_value());
    EXPECT_FALSE (R::parseLoopMetadata ({}, problems).has_value());
}

TEST (LumoContentReadsTest, DefaultsAfterAFailedRead)
{
    // The adjacent literals form one string, so Chords has a single default modifier. The other
    // parts have none.
    EXPECT_EQ (
        R::getDefaultModifiers (LumoMode::Chords),
        juce::StringArray (
            "AgAAAAAAAAAAAAABAAAAAAAAAAAAAAAAAAAAAQgAAAAEAAAAAAAAAAABAAEAIAAAAAAABwwQAAcMDwAHDA8ABAcQAAQHDAADBwwA"
            "Awz8AAQM+wADBwAAAwgAAAQHAAADBwAAAwcAAAQHAAAEBwAAAwcAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
            "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"));
    for (auto part : { LumoMode::Drums, LumoMode::Bass, LumoMode::Lead, LumoMode::Mixer })
        EXPECT_TRUE (R::getDefaultModifiers (part).isEmpty());

    const auto drums = R::getDefaultSeekers (LumoMode::Drums);
    ASSERT_EQ (drums.size(), 4);
    EXPECT_EQ (drums[0], "AAEAAAgAAAAAAAAAAAAAAAAAAAD/fwAAfwAAAA==");
    EXPECT_EQ (drums[3], "ASkAAAEAAjIAAgAAAQEAAAAAAAD/fwAAfwAABA==");
    EXPECT_EQ (R::getDefaultSeekers (LumoMode::Bass).size(), 9);
    EXPECT_EQ (R::getDefaultSeekers (LumoMode::Bass)[1], "ARkAAAgAgBQAAwEBAQAAIEwdAYD/f9MfLSAAAA==");
    EXPECT_EQ (R::getDefaultSeekers (LumoMode::Chords).size(), 8);
    EXPECT_EQ (R::getDefaultSeekers (LumoMode::Chords)[0], "AAsAACAAAAAAAAAAAAAAAAAAAAD/fwAAfwAAAA==");
    EXPECT_EQ (R::getDefaultSeekers (LumoMode::Lead).size(), 9);
    EXPECT_EQ (R::getDefaultSeekers (LumoMode::Lead)[5], "ASgAAAEAcSgAAgAAAQEAAAAAAAD/fwAAfwAABA==");
    EXPECT_TRUE (R::getDefaultSeekers (LumoMode::Mixer).isEmpty());
    // Each default has to decode to exactly one seeker record of 28 bytes, the size that a seeker
    // push needs from its texts.
    for (auto part : { LumoMode::Drums, LumoMode::Bass, LumoMode::Chords, LumoMode::Lead })
        for (const auto& text : R::getDefaultSeekers (part))
        {
            juce::MemoryOutputStream decoded;
            EXPECT_TRUE (juce::Base64::convertFromBase64 (decoded, text));
            EXPECT_EQ (decoded.getDataSize(), 28u);
        }

    EXPECT_EQ (R::failureText ("queueRequestSeeker (Bass)"), "Failed queueRequestSeeker (Bass) - setting to defaults");
}
