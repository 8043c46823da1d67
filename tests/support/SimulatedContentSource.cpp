/*
 * Holds made-up song content and answers bulk pull requests from it in the block layouts built
 * here. The constructor fills the records from a seed, install hooks answer into a bulk endpoint,
 * and answer picks the part and record from the request, cuts out the range asked for and puts a
 * head and CRC before it. Plain parameter values such as names and tempo take another way:
 * setSongValues stores them on the instrument itself. A mutex covers answer and setModifiers, but
 * not direct access to the public members.
 */
#include "support/SimulatedContentSource.h"

#include "device/link/BulkTransferOperation.h"
#include "foundation/Crc16.h"

#include <cstring>

namespace
{
using Bytes = SimulatedContentSource::Bytes;

// Reads as 0 when the four bytes aren't all there, so a request cut short asks for length 0 or
// offset 0 instead of reading past the end.
uint32_t le32 (const Bytes& b, size_t at)
{
    return b.size() < at + 4 ? 0
                             : (uint32_t) b[at] | ((uint32_t) b[at + 1] << 8) | ((uint32_t) b[at + 2] << 16) |
                                   ((uint32_t) b[at + 3] << 24);
}

void putLe32 (Bytes& b, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        b.push_back ((uint8_t) (value >> (8 * i)));
}

/** Writes the CRC-16 of [crcStart, end) into bytes 0 and 1, high first
    (its complement when the answer is to be damaged). */
Bytes withCrc (Bytes block, size_t crcStart, bool corrupt)
{
    Crc16 crc;
    crc.update (block.data() + crcStart, block.size() - crcStart);
    // The complement differs from the true CRC in every bit, so a damaged answer can never match
    // by chance.
    const auto value = (uint16_t) (corrupt ? ~crc.getValue() : crc.getValue());
    block[0] = (uint8_t) (value >> 8);
    block[1] = (uint8_t) (value & 0xff);
    return block;
}

// Clips the range to the data: offset 8 and length 5 on 10 bytes give the last 2, and an offset at
// or past the end gives nothing.
Bytes slice (const Bytes& all, uint32_t offset, uint32_t length)
{
    if (offset >= all.size())
        return {};
    const auto end = std::min<size_t> (all.size(), (size_t) offset + length);
    return Bytes (all.begin() + (long) offset, all.begin() + (long) end);
}

Bytes joined (const std::vector<Bytes>& records)
{
    Bytes all;
    for (const auto& r : records)
        all.insert (all.end(), r.begin(), r.end());
    return all;
}
} // namespace

Bytes SimulatedContentSource::pattern (size_t count, int seed)
{
    Bytes bytes (count);
    // The i >> 8 term is needed because i * 7 repeats every 256 bytes in a uint8_t. With seed 1,
    // byte 0 is 31 and byte 256 is 32, so data read from the wrong 256-byte page shows up.
    for (size_t i = 0; i < count; ++i)
        bytes[i] = (uint8_t) (seed * 31 + (int) i * 7 + (int) (i >> 8));
    return bytes;
}

SimulatedContentSource::SimulatedContentSource (int seed)
{
    const int lengths[] = { 223, 131, 131, 131, 49 };
    for (size_t k = 0; k < patchBlocks.size(); ++k)
    {
        patchBlocks[k] = pattern ((size_t) lengths[k], seed + (int) k);
        // The head overwrites the first three pattern bytes, so the lengths above are whole block
        // sizes. The third byte is the index by which a request picks the block.
        patchBlocks[k][0] = 0;
        patchBlocks[k][1] = 0;
        patchBlocks[k][2] = (uint8_t) k;
    }

    for (int part = 0; part < numParts; ++part)
    {
        auto& p = parts[(size_t) part];
        // Steps of 10 keep records of the same kind different from part to part. The record counts
        // and the loop length grow with the part as well: part 0 has 2 modifiers, 3 seekers and
        // 600 event bytes, part 3 has 5, 6 and 2700.
        const int s = seed * 100 + part * 10;
        for (int i = 0; i < 2 + part; ++i)
            p.modifiers.push_back (pattern (177, s + i));
        for (int i = 0; i < 3 + part; ++i)
            p.seekers.push_back (pattern (28, s + 5 + i));
        p.loopMetadata = pattern (20, s + 1);
        p.loopEvents = pattern ((size_t) (600 + 700 * part), s + 2);
        p.bezierCurves = pattern (256, s + 3);
        p.eventCurves = pattern (14, s + 4);
        p.gestureCurves = pattern (47, s + 6);
    }
}

// The endpoint keeps a pointer to this object, so the content must outlive the pulls. The endpoint
// holds one pull source at a time, and this call replaces any earlier one.
void SimulatedContentSource::install (SimulatedBulkEndpoint& endpoint)
{
    endpoint.setPullSource ([this] (const SimulatedBulkEndpoint::Block& request) { return answer (request); });
}

int SimulatedContentSource::partOf (const Bytes& request)
{
    if (request.size() < 3 || request[2] > 3)
        return -1;
    // The instrument numbers the parts in the opposite order to ModeId: index 3 is part 0 and
    // index 0 is part 3.
    return 3 - request[2];
}

void SimulatedContentSource::setModifiers (int part, std::vector<Bytes> records)
{
    std::lock_guard<std::mutex> l (lock);
    parts[(size_t) part].modifiers = std::move (records);
}

// Returns an empty block for a type it doesn't know, a part index above 3 or a request too short
// to name a part. Patch blocks are chosen by block index instead of part and go out as stored,
// without passing through withCrc.
Bytes SimulatedContentSource::answer (const SimulatedBulkEndpoint::Block& request) const
{
    std::lock_guard<std::mutex> l (lock);
    const auto& r = request.bytes;

    if (request.blobType == TYPE_SYNTH_PATCH)
        return (r.size() == 3 && r[2] < patchBlocks.size()) ? patchBlocks[r[2]] : Bytes();

    const int part = partOf (r);
    if (part < 0)
        return {};
    const auto& content = parts[(size_t) part];
    const auto partIndex = r[2];

    switch (request.blobType)
    {
        case TYPE_MODIFIER:
        case TYPE_MR_SKR:
        {
            const auto& records = request.blobType == TYPE_MODIFIER ? content.modifiers : content.seekers;
            // Offset and length count bytes over all records laid end to end, so with 177-byte
            // modifiers offset 177 is the start of the second one.
            const auto offset = le32 (r, 4), length = le32 (r, 8);
            Bytes block { 0, 0, partIndex, (uint8_t) records.size() };
            // The head repeats the offset and length as asked, even if slice returns fewer bytes.
            // The CRC starts at byte 2 and so covers the part index and record count too.
            putLe32 (block, offset);
            putLe32 (block, length);
            const auto data = slice (joined (records), offset, length);
            block.insert (block.end(), data.begin(), data.end());
            return withCrc (block, 2, corruptCrcs.load());
        }
        case TYPE_ML_META_XFER:
        {
            Bytes block { 0, 0, partIndex, 0 };
            block.insert (block.end(), content.loopMetadata.begin(), content.loopMetadata.end());
            return withCrc (block, 4, corruptCrcs.load());
        }
        case TYPE_ML_DATA_XFER:
        {
            // Here the length comes before the offset, the reverse of the modifier and seeker
            // requests.
            const auto length = le32 (r, 4), offset = le32 (r, 8);
            const auto data = slice (content.loopEvents, offset, length);
            Bytes block { 0, 0, partIndex, 0 };
            // This head gives the bytes really sent: asking part 0 for 512 bytes at offset 512 of
            // its 600 returns a length of 88. The CRC leaves out the first four bytes but covers
            // length and offset.
            putLe32 (block, (uint32_t) data.size());
            putLe32 (block, offset);
            block.insert (block.end(), data.begin(), data.end());
            return withCrc (block, 4, corruptCrcs.load());
        }
        case TYPE_BEZIER:
        case TYPE_EVENT_CURVES:
        case TYPE_GESTURE_CURVES:
        {
            const auto& record = request.blobType == TYPE_BEZIER         ? content.bezierCurves
                                 : request.blobType == TYPE_EVENT_CURVES ? content.eventCurves
                                                                         : content.gestureCurves;
            // Curve records have a three-byte head and are sent whole, with the CRC over the
            // record alone.
            Bytes block { 0, 0, partIndex };
            block.insert (block.end(), record.begin(), record.end());
            return withCrc (block, 3, corruptCrcs.load());
        }
        default:
            return {};
    }
}

void SimulatedContentSource::setSongValues (SimulatedInstrument& instrument)
{
    const auto text = [] (const char* t)
    {
        Bytes bytes (t, t + std::strlen (t));
        bytes.push_back (0);
        return bytes;
    };
    instrument.setGetValue (3, 21, text ("Night"));  // song name
    instrument.setGetValue (7, 7, { 0x2e, 0xe0 });   // tempo 120.00
    instrument.setGetValue (3, 18, { 2 });           // root note
    instrument.setGetValue (3, 19, { 5 });           // scale
    instrument.setGetValue (3, 23, pattern (16, 7)); // preset checksums
    instrument.setGetValue (3, 20, pattern (16, 8)); // looper checksums

    const char* names[] = { "Kit", "Low", "Pads", "Solo" };
    for (int part = 0; part < numParts; ++part)
    {
        // The part settings a new state tree holds: reading them changes nothing,
        // so nothing is sent back.
        const uint16_t volume[] = { 0x5018, 0x5010, 0x5008, 0x5000 };
        const uint16_t reverb[] = { 0x5019, 0x5012, 0x500a, 0x5002 };
        const uint8_t reverbValue[] = { 255, 100, 100, 129 };
        const uint16_t delay[] = { 0, 0x5013, 0x500b, 0x5003 };
        const uint8_t delayValue[] = { 0, 50, 50, 100 };
        instrument.setGetValue (2, volume[part], { 200 });
        instrument.setGetValue (2, reverb[part], { reverbValue[part] });
        // The 0 in the delay table marks the first part as having no delay parameter, so no value
        // is set for it.
        if (delay[part] != 0)
            instrument.setGetValue (2, delay[part], { delayValue[part] });
        // These parameter numbers fall as the part rises, because of the reversed part order:
        // quantization runs from 6 down to 3, preset names from 28 to 25 and tuning from 11 to 8.
        instrument.setGetValue (7, (uint16_t) (6 - part), { 0 });                               // quantization
        instrument.setGetValue (3, (uint16_t) (28 - part), text (names[part]));                 // preset name
        instrument.setGetValue (3, (uint16_t) (11 - part), { 60, 62, 63, 65, 67, 68, 70, 72 }); // tuning notes
    }
}
