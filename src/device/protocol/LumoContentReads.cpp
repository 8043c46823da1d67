/*
 * Builds the request blocks that ask the instrument for a part's content and turns the answered
 * blocks into Base64 texts or loop fields. Each make function returns a transfer marked as a pull;
 * the blocks it yields go to the matching parser. The list and text parsers share collectPayload,
 * which strips the heads and joins the rest, while loop metadata is read straight from the first
 * block. A CRC mismatch is counted in the caller's Problems but does not stop a parse, and the
 * default lists stand in for content whose read failed.
 */
#include "device/protocol/LumoContentReads.h"

#include "device/state/LumoMode.h"
#include "foundation/Crc16.h"

namespace
{
// Writes exactly four bytes, low byte first, so at needs room for four: 500 becomes F4 01 00 00.
void putLittleEndian (juce::uint8* at, juce::uint32 value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = (juce::uint8) (value >> (8 * i));
}

void appendLittleEndian (BulkTransferHelper& h, juce::uint32 value)
{
    juce::uint8 bytes[4];
    putLittleEndian (bytes, value);
    h.addToBuffer (bytes, 4);
}

// Does no bounds check: at + width must lie within the block, which parseLoopMetadata ensures with
// its size test. The bytes 02 01 read with width 2 give 0x0102, or 258.
juce::uint32 readLittleEndian (const std::vector<juce::uint8>& block, size_t at, int width)
{
    juce::uint32 value = 0;
    for (int i = 0; i < width; ++i)
        value |= (juce::uint32) block[at + (size_t) i] << (8 * i);
    return value;
}

/** The instrument's index of a part; 0 for anything but the four parts. */
juce::uint8 partIndexOf (int part)
{
    // Lead's own index is 3 - 3 = 0, so the fallback cannot be told from Lead; callers have to
    // rule out other parts first.
    return (juce::uint8) juce::jmax (0, LumoMode::toPartIndex (part));
}

/** The CRC in the first two bytes (high first) against the rest from crcStart. */
bool crcMatches (const std::vector<juce::uint8>& block, int crcStart)
{
    // Tested before the subtraction below, which is unsigned and would wrap to a huge count for a
    // block shorter than crcStart. A block of exactly crcStart bytes goes on and is compared with
    // the CRC of no bytes.
    if (block.size() < 2 || (int) block.size() < crcStart)
        return false;
    Crc16 crc;
    crc.update (block.data() + crcStart, block.size() - (size_t) crcStart);
    return crc.getValue() == (juce::uint16) ((block[0] << 8) | block[1]);
}

// The total passed on is 1, which makes one block whether the helper counts blocks or bytes. The
// request's first two bytes stay zero: no CRC is computed for it.
BulkTransferHelper makeShortRequest (juce::uint16 blobType, juce::uint16 headerBytes,
                                     BulkTransferHelper::InitType initType, int part)
{
    const juce::uint8 request[3] = { 0, 0, partIndexOf (part) };
    return BulkTransferHelper (blobType, headerBytes, initType, 1,
                               [&] (BulkTransferHelper& h) { h.addToBuffer (request, 3); });
}
} // namespace

BulkTransferHelper LumoContentReads::makeRecordListRead (juce::uint16 blobType, int part, int recordBytes,
                                                         int recordCount)
{
    const juce::uint8 head[4] = { 0, 0, partIndexOf (part), 0 };
    // The callback holds the local head by reference, so it may run only before this function
    // returns.
    BulkTransferHelper helper (blobType, longHeadBytes, BulkTransferHelper::byByteCount,
                               (juce::uint32) (recordBytes * recordCount),
                               [&] (BulkTransferHelper& h)
                               {
                                   // The head is the same in each request; offset and length
                                   // follow the helper's progress. The offset comes first, the
                                   // reverse of makeLoopEventRead. With 500-byte chunks, 24
                                   // seekers of 28 bytes (672) give offset 0 with length 500, then
                                   // offset 500 with length 172.
                                   h.addToBuffer (head, 4);
                                   appendLittleEndian (h, h.totalDataBytes);
                                   appendLittleEndian (h, h.blockDataBytes);
                               });
    helper.isPull = true;
    // Set here and in makeCurveRead; the two loop reads leave the helper's default in place.
    helper.tolerateTxFailure = true;
    return helper;
}

BulkTransferHelper LumoContentReads::makeLoopMetadataRead (int part)
{
    auto helper = makeShortRequest (TYPE_ML_META_XFER, 2, BulkTransferHelper::byBlockCount, part);
    helper.isPull = true;
    return helper;
}

BulkTransferHelper LumoContentReads::makeLoopEventRead (int part)
{
    const auto partIndex = partIndexOf (part);
    BulkTransferHelper helper (TYPE_ML_DATA_XFER, longHeadBytes, BulkTransferHelper::byByteCount, loopEventBytes,
                               [&] (BulkTransferHelper& h)
                               {
                                   // Length before offset, as in the loop event blocks pushed.
                                   juce::uint8 covered[8];
                                   putLittleEndian (covered, h.blockDataBytes);
                                   putLittleEndian (covered + 4, h.totalDataBytes);
                                   Crc16 crc;
                                   // The CRC covers only the eight length and offset bytes, so it
                                   // must be computed after both are written and before the head
                                   // that carries it is built. The part index lies outside it.
                                   crc.update (covered, sizeof (covered));
                                   const juce::uint8 head[4] = { (juce::uint8) (crc.getValue() >> 8),
                                                                 (juce::uint8) (crc.getValue() & 0xff), partIndex, 0 };
                                   h.addToBuffer (head, 4);
                                   h.addToBuffer (covered, sizeof (covered));
                               });
    helper.isPull = true;
    return helper;
}

BulkTransferHelper LumoContentReads::makeCurveRead (juce::uint16 blobType, int part)
{
    // Cut by bytes with a count of one: a single block, holding only the request.
    auto helper = makeShortRequest (blobType, longHeadBytes, BulkTransferHelper::byByteCount, part);
    helper.isPull = true;
    helper.tolerateTxFailure = true;
    return helper;
}

bool LumoContentReads::isRecordListComplete (const BulkTransferOperation::Blocks& blocks, int recordBytes)
{
    if (blocks.empty() || blocks.front().size() < 4)
        return false;
    // An announced count of 0 is already met by a first block that holds nothing but its 12-byte
    // head.
    const juce::int64 announced = blocks.front()[3];
    juce::int64 received = 0;
    // Only bytes behind the heads count: for 2 announced records of 28 bytes, a single 68-byte
    // block is enough, since 68 - 12 = 56.
    for (const auto& block : blocks)
        received += (juce::int64) block.size() - longHeadBytes;
    return received >= announced * recordBytes;
}

juce::MemoryBlock LumoContentReads::collectPayload (const BulkTransferOperation::Blocks& blocks, int headBytes,
                                                    int crcStart, Problems& problems)
{
    juce::MemoryBlock payload;
    for (const auto& block : blocks)
    {
        // Passing this test guarantees that both CRC bytes exist and that neither size
        // subtraction, here or in crcMatches, can go below zero.
        if ((int) block.size() < juce::jmax (headBytes, crcStart, 2))
        {
            ++problems.shortBlocks;
            continue;
        }
        // A mismatch is only counted; the block's bytes still join the payload, and the caller
        // decides what to make of it.
        if (! crcMatches (block, crcStart))
            ++problems.crcMismatches;
        payload.append (block.data() + headBytes, block.size() - (size_t) headBytes);
    }
    return payload;
}

juce::StringArray LumoContentReads::parseRecordList (const BulkTransferOperation::Blocks& blocks, int recordBytes,
                                                     Problems& problems)
{
    // Blocks are joined before being cut, because a record may straddle two of them: with 500-byte
    // chunks, the third 177-byte modifier covers bytes 354 to 530.
    const auto payload = collectPayload (blocks, longHeadBytes, recordCrcStart, problems);
    const auto* bytes = static_cast<const juce::uint8*> (payload.getData());
    const auto whole = recordBytes > 0 ? payload.getSize() / (size_t) recordBytes : 0;
    // Overwritten by each call, whereas the two counters keep adding up when one Problems is
    // reused. A payload of 60 bytes with 28-byte records gives two texts, and the 4 bytes left
    // over set this flag.
    problems.partialRecord = recordBytes > 0 && payload.getSize() % (size_t) recordBytes != 0;

    juce::StringArray texts;
    for (size_t i = 0; i < whole; ++i)
        texts.add (juce::Base64::toBase64 (bytes + i * (size_t) recordBytes, (size_t) recordBytes));
    return texts;
}

juce::String LumoContentReads::parsePayloadText (const BulkTransferOperation::Blocks& blocks, int headBytes,
                                                 int crcStart, Problems& problems)
{
    const auto payload = collectPayload (blocks, headBytes, crcStart, problems);
    return juce::Base64::toBase64 (payload.getData(), payload.getSize());
}

std::optional<LumoContentReads::LoopMetadata> LumoContentReads::parseLoopMetadata (
    const BulkTransferOperation::Blocks& blocks, Problems& problems)
{
    constexpr size_t fieldsEnd = 22;
    // The last field, nBars, takes bytes 20 and 21, so 22 bytes suffice although a full block has
    // 24. A missing block is counted as a short one.
    if (blocks.empty() || blocks.front().size() < fieldsEnd)
    {
        ++problems.shortBlocks;
        return std::nullopt;
    }
    const auto& block = blocks.front();
    // Coverage starts at 4, where the first field begins; bytes 2 and 3 are not checked. The
    // fields are returned even on a mismatch.
    if (! crcMatches (block, 4))
        ++problems.crcMismatches;

    LoopMetadata metadata;
    metadata.writeIndex = readLittleEndian (block, 4, 4);
    metadata.recordStartTime = readLittleEndian (block, 8, 4);
    metadata.recordStopTime = readLittleEndian (block, 12, 4);
    metadata.lastEventTime = readLittleEndian (block, 16, 4);
    metadata.nBars = (juce::uint16) readLittleEndian (block, 20, 2);
    return metadata;
}

juce::String LumoContentReads::failureText (const juce::String& transferName)
{
    return "Failed " + transferName + " - setting to defaults";
}

juce::StringArray LumoContentReads::getDefaultModifiers (int part)
{
    if (part != LumoMode::Chords)
        return {};
    // The adjacent literals join into one text, hence one record; a comma between them would turn
    // it into several.
    return { "AgAAAAAAAAAAAAABAAAAAAAAAAAAAAAAAAAAAQgAAAAEAAAAAAAAAAABAAEAIAAAAAAABwwQAAcMDwAHDA8ABAcQAAQHDAADBwwA"
             "Awz8AAQM+wADBwAAAwgAAAQHAAADBwAAAwcAAAQHAAAEBwAAAwcAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
             "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA" };
}

juce::StringArray LumoContentReads::getDefaultSeekers (int part)
{
    // The factory seekers; each part's list picks its own in its own order.
    static const char* const seekers[] = {
        "AAEAAAgAAAAAAAAAAAAAAAAAAAD/fwAAfwAAAA==", //  0
        "AAsAACAAAAAAAAAAAAAAAAAAAAD/fwAAfwAAAA==", //  1
        "AQEAAAgAgRQAAwEBAQEAAAAAAAD/fwAAfwAAAA==", //  2
        "ARkAAAgAgBQAAwEBAQAAIEwdAYD/f9MfLSAAAA==", //  3
        "AQkAAAgAShQAAwEBAQEAAAAAAYD/fwAAfwAAAA==", //  4
        "AAkAAAEAAAAAAAAAAAAAAAAAAAD/fwAAfwAAAA==", //  5
        "AAoAAAEAAAAAAAAAAAAAAAAAAAD/fwAAfwAAAA==", //  6
        "ASkAAAEAAjIAAgAAAQEAAAAAAAD/fwAAfwAABA==", //  7
        "ASMAAAEAARQAAgAAAQEAAAAAAAD/fwAAfwAABA==", //  8
        "ASYAAAEAcBkAAgAAAQEAAAAAAYD/fwAAfwAABA==", //  9
        "ASgAAAEAcSgAAgAAAQEAAAAAAAD/fwAAfwAABA==", // 10
    };
    // Indexed by ModeId, so the rows must stay in the order Drums 0 to Lead 3. The numbers are
    // positions in seekers: inserting an entry there shifts them, while appending one does not.
    static const std::vector<int> orders[] = {
        { 0, 5, 6, 7 },                 // Drums
        { 0, 3, 4, 2, 7, 8, 9, 5, 10 }, // Bass
        { 1, 2, 4, 5, 7, 9, 8, 10 },    // Chords
        { 0, 2, 3, 4, 5, 10, 9, 7, 8 }, // Lead
    };
    // Keeps part within the four rows before it is used as an index.
    if (part < LumoMode::Drums || part > LumoMode::Lead)
        return {};
    juce::StringArray list;
    for (const auto i : orders[part])
        list.add (seekers[i]);
    return list;
}
