/*
 * Turns the raw bytes of a reply into a Result in stages: the group and parameter in the first
 * three bytes select a row, the row names the target, flag and value kind, and the kind decides
 * the length check and the conversion. findRow tries the fixed table first and then works out rows
 * for the per-part fields. Target, flag and response are filled in before the value is checked, so
 * a rejected value still tells the caller which request was answered.
 */
#include "device/protocol/LumoReplyDecoder.h"

namespace
{
using Target = LumoReplyDecoder::Target;
using InFlight = LumoReplyDecoder::InFlight;
using Response = LumoReplyDecoder::Response;

constexpr int groupSystem = 1;
constexpr int groupAudioEngine = 2;
constexpr int groupState = 3;
constexpr int groupLooper = 7;
constexpr int groupFile = 9;

/** How a fixed-width value is read. */
enum class Kind
{
    u8,
    boolean,
    s8,
    s32le,
    u16be,
    crcs,
    bytes,
    text
};

// Links a reply's group and parameter to a target. Rows may share a target, as system parameters 8
// and 9 share saveStatus.
struct Row
{
    int group;
    int parameter;
    Target target;
    Kind kind;
    InFlight flag;
};

// Every row with a fixed parameter; the per-part rows are found by rule below.
constexpr Row rows[] = {
    { groupSystem, 3, Target::activeMode, Kind::u8, InFlight::activePart },
    { groupSystem, 4, Target::bulkDataFlag, Kind::boolean, InFlight::none },
    { groupSystem, 8, Target::saveStatus, Kind::u8, InFlight::none },
    { groupSystem, 9, Target::saveStatus, Kind::u8, InFlight::none },
    { groupSystem, 10, Target::rxStatus, Kind::u8, InFlight::none },
    { groupSystem, 11, Target::reloadState, Kind::boolean, InFlight::none },
    { groupSystem, 12, Target::seekerVersion, Kind::u8, InFlight::none },
    { groupSystem, 13, Target::modifierVersion, Kind::u8, InFlight::none },
    { groupSystem, 16, Target::bulkTxData, Kind::bytes, InFlight::none },
    { groupSystem, 18, Target::txStatus, Kind::u8, InFlight::none },
    { groupSystem, 20, Target::autoPowerDown, Kind::boolean, InFlight::none },
    { groupSystem, 21, Target::mobileMidiMode, Kind::boolean, InFlight::none },

    { groupState, 1, Target::ampVolume, Kind::s32le, InFlight::ampVolume },
    { groupState, 12, Target::speakerEnable, Kind::boolean, InFlight::none },
    { groupState, 13, Target::midiMode, Kind::u8, InFlight::none },
    { groupState, 14, Target::pitchBendRange, Kind::u8, InFlight::none },
    { groupState, 15, Target::batteryChargePercent, Kind::u8, InFlight::battery },
    { groupState, 18, Target::rootNote, Kind::s8, InFlight::none },
    { groupState, 19, Target::scale, Kind::s8, InFlight::none },
    { groupState, 20, Target::looperCrcs, Kind::crcs, InFlight::loopCrcs },
    { groupState, 21, Target::songName, Kind::text, InFlight::none },
    { groupState, 23, Target::presetCrcs, Kind::crcs, InFlight::none },
    { groupState, 29, Target::vibration, Kind::boolean, InFlight::none },
    { groupState, 32, Target::metronomeMode, Kind::u8, InFlight::none },
    { groupState, 44, Target::presetDirWriteCounter, Kind::s32le, InFlight::none },
    { groupState, 45, Target::songDirWriteCounter, Kind::s32le, InFlight::none },
    { groupState, 46, Target::samplePoolDirWriteCounter, Kind::s32le, InFlight::none },

    { groupLooper, 1, Target::transportState, Kind::u8, InFlight::transportState },
    { groupLooper, 7, Target::tempo, Kind::u16be, InFlight::tempo },
    { groupLooper, 8, Target::anyEventsInLooper, Kind::boolean, InFlight::loopActivity },

    { groupFile, 6, Target::fileCrc, Kind::u16be, InFlight::none },
};

// Indexed by ModeId (Drums, Bass, Chords, Lead); 0 where the part has no such field.
constexpr int volumeFields[] = { 0x5018, 0x5010, 0x5008, 0x5000 };
// Reverb sits two above volume for Bass, Chords and Lead but one above for Drums, so one common
// offset would not do.
constexpr int reverbFields[] = { 0x5019, 0x5012, 0x500A, 0x5002 };
// partOfField skips the 0 for Drums, so a reply with parameter 0 matches no part.
constexpr int delayFields[] = { 0, 0x5013, 0x500B, 0x5003 };
// Ordered by ModeId like the fields. The InFlight enum lists Bass, Chords, Drums, Lead, so a part
// can't simply be cast to its flag.
constexpr InFlight volumeFlags[] = { InFlight::drumsVolume, InFlight::bassVolume, InFlight::chordsVolume,
                                     InFlight::leadVolume };

int partOfField (const int (&fields)[4], int field)
{
    for (int part = 0; part < 4; ++part)
        if (fields[part] != 0 && fields[part] == field)
            return part;
    return -1;
}

size_t neededBytes (Kind kind)
{
    switch (kind)
    {
        case Kind::u8:
        case Kind::boolean:
        case Kind::s8:
            return 1;
        case Kind::u16be:
            return 2;
        case Kind::s32le:
            return 4;
        case Kind::crcs:
            return 16;
        // Variable-length kinds need nothing, so an empty value passes and yields empty bytes or
        // text.
        case Kind::bytes:
        case Kind::text:
        default:
            return 0;
    }
}

uint32_t readU32le (const uint8_t* p)
{
    // Each byte is widened before its shift, as a byte of 0x80 or more shifted by 24 would not fit
    // a signed int. The bytes 10 27 00 00 give 0x2710, or 10000. The caller must have checked that
    // four bytes are there.
    return (uint32_t) p[0] | ((uint32_t) p[1] << 8) | ((uint32_t) p[2] << 16) | ((uint32_t) p[3] << 24);
}

/** The system parameters whose reply is marked before their value is written. */
bool marksBeforeWrite (int group, int parameter)
{
    if (group != groupSystem)
        return false;
    switch (parameter)
    {
        case 3:
        case 4:
        case 8:
        case 9:
        case 11:
        case 12:
        case 13:
        case 16:
        case 20:
        case 21:
            return true;
        // System parameters 10 and 18, rxStatus and txStatus, end up here and are marked after the
        // write.
        default:
            return false;
    }
}

/** Finds the row of a reply: the fixed rows, then the per-part rules. */
bool findRow (int group, int parameter, Row& row, int& part)
{
    // A fixed row leaves part as it came in, -1 from decode. The per-part ranges below overlap no
    // fixed row, so the order of the two searches doesn't affect the result.
    for (const auto& r : rows)
    {
        if (r.group == group && r.parameter == parameter)
        {
            row = r;
            return true;
        }
    }

    if (group == groupAudioEngine)
    {
        // A miss sets part back to -1, so the three lists can be tried in turn.
        if ((part = partOfField (volumeFields, parameter)) >= 0)
        {
            row = { group, parameter, Target::volume, Kind::u8, volumeFlags[part] };
            return true;
        }
        if ((part = partOfField (reverbFields, parameter)) >= 0)
        {
            row = { group, parameter, Target::reverb, Kind::u8, InFlight::none };
            return true;
        }
        if ((part = partOfField (delayFields, parameter)) >= 0)
        {
            row = { group, parameter, Target::delay, Kind::u8, InFlight::none };
            return true;
        }
        return false;
    }

    if (group == groupState && parameter >= 8 && parameter <= 11)
    {
        // These parameters count the parts downwards: 8 is Lead (3) and 11 is Drums (0). The
        // preset names and quantize settings below run the same way.
        part = 11 - parameter;
        row = { group, parameter, Target::tuning, Kind::bytes, InFlight::none };
        return true;
    }
    if (group == groupState && parameter >= 25 && parameter <= 28)
    {
        part = 28 - parameter;
        row = { group, parameter, Target::presetName, Kind::text, InFlight::none };
        return true;
    }
    if (group == groupLooper && parameter >= 3 && parameter <= 6)
    {
        part = 6 - parameter;
        row = { group, parameter, Target::quantize, Kind::u8, InFlight::none };
        return true;
    }
    return false;
}
} // namespace

bool LumoReplyDecoder::isValidUtf8UpToZero (const uint8_t* bytes, size_t length)
{
    size_t i = 0;
    while (i < length && bytes[i] != 0)
    {
        const uint8_t lead = bytes[i];
        size_t count = 0;
        uint32_t code = 0, minimum = 0;
        if (lead < 0x80)
        {
            ++i;
            continue;
        }
        // The lead byte gives the number of continuation bytes, the first bits of the code point
        // and the smallest code point that needs this length; a smaller one is an overlong form.
        // C0 80, for instance, decodes to 0 and fails against 0x80.
        if ((lead & 0xE0) == 0xC0)
        {
            count = 1;
            code = lead & 0x1F;
            minimum = 0x80;
        }
        else if ((lead & 0xF0) == 0xE0)
        {
            count = 2;
            code = lead & 0x0F;
            minimum = 0x800;
        }
        else if ((lead & 0xF8) == 0xF0)
        {
            count = 3;
            code = lead & 0x07;
            minimum = 0x10000;
        }
        else
        {
            return false;
        }

        // i is below length, so the subtraction can't wrap. A sequence cut off by the end is
        // rejected before its bytes are read.
        if (length - i - 1 < count)
            return false;
        for (size_t k = 1; k <= count; ++k)
        {
            // A zero byte inside a sequence fails the test below instead of ending the text.
            const uint8_t next = bytes[i + k];
            if ((next & 0xC0) != 0x80)
                return false;
            // Six bits join per byte: E2 82 AC builds up as 0x02, 0x82, 0x20AC.
            code = (code << 6) | (next & 0x3F);
        }
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += count + 1;
    }
    return true;
}

LumoReplyDecoder::Result LumoReplyDecoder::decode (const uint8_t* body, size_t length)
{
    Result result;
    // Without a full three-byte header the default Result goes back, with no target and notMarked.
    if (body == nullptr || length < 3)
        return result;

    result.group = body[0];
    // High byte first: 0x50 0x18 gives 0x5018, the Drums volume.
    result.parameter = (body[1] << 8) | body[2];
    const uint8_t* value = body + 3;
    result.valueLength = length - 3;

    Row row {};
    int part = -1;
    if (! findRow (result.group, result.parameter, row, part))
    {
        // Every reply of the sound-engine group is marked, decoded or not.
        if (result.group == groupAudioEngine)
            result.response = Response::afterWrite;
        return result;
    }

    result.target = row.target;
    result.flag = row.flag;
    result.part = part;
    result.response = marksBeforeWrite (row.group, row.parameter) ? Response::beforeWrite : Response::afterWrite;
    result.neededLength = neededBytes (row.kind);

    // Longer values pass; the fixed-width kinds ignore the extra bytes.
    if (result.valueLength < result.neededLength)
    {
        result.tooShort = true;
        return result;
    }

    switch (row.kind)
    {
        case Kind::u8:
            result.intValue = value[0];
            break;
        case Kind::boolean:
            result.intValue = value[0] != 0 ? 1 : 0;
            break;
        case Kind::s8:
            // The cast restores the sign: 0xFF becomes -1, not 255.
            result.intValue = (int8_t) value[0];
            break;
        case Kind::s32le:
            result.intValue = (int32_t) readU32le (value);
            break;
        case Kind::u16be:
            result.intValue = (value[0] << 8) | value[1];
            break;
        case Kind::crcs:
            for (size_t k = 0; k < 4; ++k)
                result.crcs[k] = readU32le (value + 4 * k);
            break;
        case Kind::bytes:
            result.bytes.assign (value, value + result.valueLength);
            break;
        case Kind::text:
        {
            // Leaves writable and tooShort both false, which sets an invalid text apart from a
            // short value.
            if (! isValidUtf8UpToZero (value, result.valueLength))
                return result;
            size_t end = 0;
            while (end < result.valueLength && value[end] != 0)
                ++end;
            result.text.assign (reinterpret_cast<const char*> (value), end);
            break;
        }
        default:
            break;
    }

    // The active mode also counts downwards: 0 becomes Lead (3), 3 becomes Drums (0), and a value
    // above 3 falls back to 0. Tempo arrives in hundredths, so 0x2E 0xE0 is 12000 and gives 120.0,
    // with intValue keeping 12000.
    if (row.target == Target::activeMode)
        result.intValue = result.intValue <= 3 ? 3 - result.intValue : 0;
    else if (row.target == Target::tempo)
        result.floatValue = (float) result.intValue / 100.0f;

    result.writable = true;
    return result;
}
