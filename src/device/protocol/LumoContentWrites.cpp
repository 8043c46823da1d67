/*
 * Packs a part's stored content, and the instrument-wide user parameters, into the blocks of push
 * transfers. Base64 texts are decoded and checked first; only then is a BulkTransferHelper built,
 * whose callback writes the CRC, the part index where there is one, and the data into the current
 * block. Content that fails the check is logged and yields no transfer, so callers must test the
 * optional results. Nothing is sent here: the finished helper goes back to the caller. Numbers in
 * records are little-endian, while the CRC goes high byte first.
 */
#include "device/protocol/LumoContentWrites.h"

#include "content/records/Base64Block.h"
#include "device/state/LumoLoopData.h"
#include "device/state/LumoMode.h"
#include "device/state/LumoUserParams.h"
#include "foundation/Crc16.h"
#include "foundation/DebugLog.h"

#include <cmath>
#include <cstring>

namespace
{
const juce::String logTag ("LumoComm");

// Keeps only the low width bytes of value and drops the rest without clamping; at must have room
// for width bytes. The value 500 with width 2 becomes F4 01.
void putLittleEndian (juce::uint8* at, juce::uint64 value, int width)
{
    for (int i = 0; i < width; ++i)
        at[i] = (juce::uint8) (value >> (8 * i));
}

void appendLittleEndian (std::vector<juce::uint8>& out, juce::uint32 value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back ((juce::uint8) (value >> (8 * i)));
}

/** A stored number as an integer, fraction dropped; absent or not a number is 0. */
juce::int64 toInteger (const juce::var& value)
{
    // Doubles are handled apart because converting NaN, an infinity or a value beyond the 64-bit
    // range to an integer is undefined in C++; those become 0. The limit of 9.0e18 lies just under
    // the largest juce::int64, about 9.22e18. In range, the cast cuts toward zero: -1.9 gives -1.
    if (value.isDouble())
    {
        const double d = value;
        return std::isfinite (d) && std::abs (d) < 9.0e18 ? (juce::int64) d : 0;
    }
    return value.isVoid() ? 0 : (juce::int64) value;
}

// Forms the first three bytes of a per-part block, so it must be called before anything else is
// added. A CRC of 0x1234 for Drums gives 12 34 03.
void appendCrcAndPart (std::vector<juce::uint8>& block, juce::uint16 crc, juce::uint8 partIndex)
{
    block.push_back ((juce::uint8) (crc >> 8));
    block.push_back ((juce::uint8) (crc & 0xff));
    block.push_back (partIndex);
}

// Only writes the log line; the caller still has to return without a transfer.
void refuse (const juce::String& caller, const juce::String& why)
{
    DebugLog (logTag, "ERROR --- " + caller + ": " + why + " - nothing sent, the instrument keeps its records");
}

/** One field of the user-parameter block. */
struct UserParamField
{
    int offset;
    int width; // 1, 2 or 4 bytes; floats are 4
    bool isFloat;
    // Held by reference, so the identifier must outlive the static layout table.
    const juce::Identifier& property;
};

// Offsets and widths define the block byte for byte. The last field ends at 80 + 4 = 84, which is
// userParamBytes; packUserParams writes without a bounds check, so a new field must stay within
// that size. The velocity limits go maximum first, unlike the tilt, shake, move, bump and
// pitch-bend limits, which go minimum first.
const std::vector<UserParamField>& getUserParamLayout()
{
    using P = LumoUserParams;
    static const std::vector<UserParamField> layout {
        { 0, 4, false, P::GestureGyroMinRatePropertyId },
        { 4, 4, true, P::ImuMinTiltPropertyId },
        { 8, 4, true, P::ImuMaxTiltPropertyId },
        { 12, 4, true, P::ImuMinShakeMtrcPropertyId },
        { 16, 4, true, P::ImuMaxShakeMtrcPropertyId },
        { 20, 4, true, P::ImuMinMovePropertyId },
        { 24, 4, true, P::ImuMaxMovePropertyId },
        { 28, 4, true, P::ImuMinBumpPropertyId },
        { 32, 4, true, P::ImuMaxBumpPropertyId },
        { 36, 2, false, P::ImuBumpDurationMsPropertyId },
        // 38, 39: the instrument's alignment gap, sent as zeros.
        { 40, 4, true, P::ImuMinShakeEvtPropertyId },
        { 44, 4, true, P::ImuMaxShakeEvtPropertyId },
        { 48, 2, false, P::ImuShakeEvtDurationMsPropertyId },
        { 50, 1, false, P::MidiNoteOnVelMaxPropertyId },
        { 51, 1, false, P::MidiNoteOnVelMinPropertyId },
        { 52, 1, false, P::MidiNoteOffVelMaxPropertyId },
        { 53, 1, false, P::MidiNoteOffVelMinPropertyId },
        { 54, 2, false, P::MidiPitchBendMinPropertyId },
        { 56, 2, false, P::MidiPitchBendMaxPropertyId },
        { 58, 2, false, P::MidiPitchBendDeadbandPropertyId },
        { 60, 4, false, P::ImuAdvLpfAccFcPropertyId },
        { 64, 4, false, P::ImuAdvLpfGyrFcPropertyId },
        { 68, 4, true, P::ImuAdvCfAccThreshPropertyId },
        { 72, 4, true, P::ImuAdvCfAccWeightPropertyId },
        { 76, 4, true, P::ImuAdvCfGyrBiasWeightPropertyId },
        { 80, 4, false, P::CapAdvPadFcPropertyId },
    };
    return layout;
}
} // namespace

juce::uint8 LumoContentWrites::getPartIndex (int part)
{
    // Lead also has index 0, so the result does not show whether part was valid.
    return (juce::uint8) juce::jmax (0, LumoMode::toPartIndex (part));
}

juce::uint16 LumoContentWrites::crc16 (const juce::uint8* bytes, size_t count)
{
    // A fresh Crc16 for each call keeps the checksum of one block from running on into the next.
    Crc16 crc;
    return crc.update (bytes, count);
}

bool LumoContentWrites::decodeRecord (const juce::String& text, int recordBytes, juce::MemoryBlock& record,
                                      const juce::String& caller)
{
    if (! Base64Block::decode (text, record))
    {
        refuse (caller, "the record is not valid Base64");
        return false;
    }
    // Too few bytes refuse the record, while extra bytes are cut off below. A 30-byte seeker is
    // sent as its first 28 bytes; a 27-byte one is refused.
    if ((int) record.getSize() < recordBytes)
    {
        refuse (caller, "the record holds " + juce::String ((int) record.getSize()) + " bytes, " +
                            juce::String (recordBytes) + " needed");
        return false;
    }
    record.setSize ((size_t) recordBytes);
    return true;
}

std::optional<BulkTransferHelper> LumoContentWrites::makeRecordListPush (juce::uint16 blobType, int recordBytes,
                                                                         juce::uint16 saveParameter, int part,
                                                                         const juce::StringArray& texts,
                                                                         const juce::String& caller)
{
    // An empty list gives the same empty result as a bad record but logs nothing, as there is
    // nothing wrong with it.
    if (texts.isEmpty())
        return std::nullopt;

    // Every record is decoded before any block is built: one bad text
    // refuses the whole list.
    std::vector<juce::MemoryBlock> records ((size_t) texts.size());
    for (int i = 0; i < texts.size(); ++i)
        if (! decodeRecord (texts[i], recordBytes, records[(size_t) i],
                            caller + " (record " + juce::String (i + 1) + " of " + juce::String (texts.size()) + ")"))
            return std::nullopt;

    const auto partIndex = getPartIndex (part);
    // Counts the records across callback calls. The helper is asked for as many blocks as there
    // are records, and each call takes one, so next stays in range only while the callback runs
    // once per block. It also refers to records and next by reference, which ties it to the
    // lifetime of this function.
    size_t next = 0;
    BulkTransferHelper helper (blobType, 3, BulkTransferHelper::byBlockCount, (juce::uint32) records.size(),
                               [&] (BulkTransferHelper& h)
                               {
                                   const auto& record = records[next++];
                                   const auto* bytes = static_cast<const juce::uint8*> (record.getData());
                                   auto& block = h.currentBlock();
                                   // The CRC covers the record alone, not the part index. With the
                                   // three leading bytes, a seeker block is 3 + 28 = 31 bytes and
                                   // a modifier block 3 + 177 = 180.
                                   appendCrcAndPart (block, crc16 (bytes, record.getSize()), partIndex);
                                   h.addToBuffer (bytes, (int) record.getSize());
                               });
    helper.saveParameter = saveParameter;
    return helper;
}

BulkTransferHelper LumoContentWrites::makeLoopMetadataPush (int part, const LumoLoopData& loop)
{
    // Zeroed because the fields end at byte 18: the last two bytes are sent, and covered by the
    // CRC, as zeros.
    std::array<juce::uint8, loopMetadataBytes> record {};
    const auto read = [&loop] (const juce::Identifier& id)
    { return (juce::uint64) toInteger (loop.valueTree.getProperty (id)); };
    // Each offset is 4 lower than in parseLoopMetadata, which counts from the start of the block
    // with its four leading bytes. The two layouts have to be changed together.
    putLittleEndian (record.data() + 0, read (LumoLoopData::WriteIndexPropertyId), 4);
    putLittleEndian (record.data() + 4, read (LumoLoopData::RecordStartTimePropertyId), 4);
    putLittleEndian (record.data() + 8, read (LumoLoopData::RecordStopTimePropertyId), 4);
    putLittleEndian (record.data() + 12, read (LumoLoopData::LastEventTimePropertyId), 4);
    putLittleEndian (record.data() + 16, read (LumoLoopData::NBarsPropertyId), 2);

    const auto partIndex = getPartIndex (part);
    return BulkTransferHelper (TYPE_ML_META_XFER, 4, BulkTransferHelper::byBlockCount, 1,
                               [&] (BulkTransferHelper& h)
                               {
                                   auto& block = h.currentBlock();
                                   appendCrcAndPart (block, crc16 (record.data(), record.size()), partIndex);
                                   // Fills the fourth leading byte, so the record starts at offset
                                   // 4 and the block comes to 24 bytes.
                                   block.push_back (0);
                                   h.addToBuffer (record.data(), (int) record.size());
                               });
}

std::optional<BulkTransferHelper> LumoContentWrites::makeLoopEventPush (int part, const juce::String& eventData,
                                                                        const juce::String& caller)
{
    juce::MemoryBlock events;
    if (! Base64Block::decode (eventData, events))
    {
        refuse (caller, "the loop's event data is not valid Base64");
        return std::nullopt;
    }
    // Empty data is no error: it gives no transfer and no log line.
    if (events.getSize() == 0)
        return std::nullopt;

    const auto partIndex = getPartIndex (part);
    const auto* bytes = static_cast<const juce::uint8*> (events.getData());
    return BulkTransferHelper (TYPE_ML_DATA_XFER, loopEventHeaderBytes, BulkTransferHelper::byByteCount,
                               (juce::uint32) events.getSize(),
                               [&] (BulkTransferHelper& h)
                               {
                                   // Length and offset describe the chunk being filled, and
                                   // together must not run past the decoded events. For 1200 bytes
                                   // in chunks of 500, the lengths are 500, 500 and 200 at offsets
                                   // 0, 500 and 1000.
                                   const auto length = h.blockDataBytes;
                                   const auto offset = h.totalDataBytes;
                                   std::vector<juce::uint8> covered;
                                   appendLittleEndian (covered, length);
                                   appendLittleEndian (covered, offset);
                                   // The chunk follows its own length and offset in one buffer so
                                   // that a single CRC covers all three; a changed offset then
                                   // shows up as a mismatch just as changed data does.
                                   covered.insert (covered.end(), bytes + offset, bytes + offset + length);

                                   auto& block = h.currentBlock();
                                   appendCrcAndPart (block, crc16 (covered.data(), covered.size()), partIndex);
                                   block.push_back (0);
                                   h.addToBuffer (covered.data(), (int) covered.size());
                               });
}

// Reads recordBytes bytes from record without a check; decodeRecord gives a buffer of exactly that
// size. The pointer must stay valid while the callback runs.
BulkTransferHelper LumoContentWrites::makeCurvePush (juce::uint16 blobType, int part, const juce::uint8* record,
                                                     int recordBytes)
{
    const auto partIndex = getPartIndex (part);
    const auto fill = [&] (BulkTransferHelper& h)
    {
        appendCrcAndPart (h.currentBlock(), crc16 (record, (size_t) recordBytes), partIndex);
        h.addToBuffer (record, recordBytes);
    };
    // The Bezier block goes as one block; the assignments by their byte count,
    // which fits one block too.
    if (blobType == TYPE_BEZIER)
        return BulkTransferHelper (blobType, 3, BulkTransferHelper::byBlockCount, 1, fill);
    // The callback writes the whole record and ignores the chunk position, so recordBytes has to
    // fit in one chunk; with a second block the record would be repeated. The 14 and 47 bytes of
    // the event and gesture curves do.
    return BulkTransferHelper (blobType, 3, BulkTransferHelper::byByteCount, (juce::uint32) recordBytes, fill);
}

LumoContentWrites::UserParamBlock LumoContentWrites::packUserParams (const LumoUserParams& params)
{
    // The empty braces zero all 84 bytes, which is what fills the gap at 38 and 39 that no field
    // writes.
    UserParamBlock block {};
    for (const auto& field : getUserParamLayout())
    {
        const auto value = params.valueTree.getProperty (field.property);
        if (field.isFloat)
        {
            const float f = value.isVoid() ? 0.0f : (float) (double) value;
            juce::uint32 bits = 0;
            // Copies the bit pattern of the float instead of converting its value: 1.0 becomes
            // 0x3F800000 and is stored as 00 00 80 3F.
            std::memcpy (&bits, &f, sizeof (bits));
            putLittleEndian (block.data() + field.offset, bits, 4);
        }
        else
        {
            // Negative values keep their two's complement form, so -1 in a two-byte field is FF
            // FF. Nothing is clamped to the width: 300 in a one-byte field is stored as 44.
            putLittleEndian (block.data() + field.offset, (juce::uint64) toInteger (value), field.width);
        }
    }
    return block;
}

// The parameters belong to the whole instrument, so no part index follows the CRC. The block must
// hold at least 84 readable bytes, as packUserParams returns, and stay alive while the callback
// runs.
BulkTransferHelper LumoContentWrites::makeUserConfigPush (const juce::uint8* block)
{
    return BulkTransferHelper (TYPE_USER_PARAMS, 2, BulkTransferHelper::byByteCount, userParamBytes,
                               [&] (BulkTransferHelper& h)
                               {
                                   const auto crc = crc16 (block, userParamBytes);
                                   auto& out = h.currentBlock();
                                   out.push_back ((juce::uint8) (crc >> 8));
                                   out.push_back ((juce::uint8) (crc & 0xff));
                                   h.addToBuffer (block, userParamBytes);
                               });
}
