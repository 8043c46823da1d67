/*
 * Builds fixed tables that tie record parameters to sound-engine addresses, then binds those
 * tables to one set of patch records. Kit addresses come from region arithmetic, synth and mixer
 * addresses from index lists that run parallel to the parameter tables, so a parameter's position
 * decides its address. getRows builds the tables once and shares them; resolve walks one of them
 * and finds the record and callback member for each row through recordOf and callbackOf.
 * Reordering a record's parameter table therefore moves its fields unless the constants here
 * follow.
 */
#include "device/protocol/LumoPatchFieldMap.h"

#include "device/state/LumoDeviceProperties.h"

namespace
{
using Row = LumoPatchFieldMap::Row;
using Kind = LumoPatchFieldMap::RecordKind;

constexpr juce::uint16 kitBase = 0x1000;
constexpr juce::uint16 mixerBase = 0x5000;

// Kit block regions: a group of slots per voice; slot k of voice n is at
// first + stride * n + k.
constexpr int drumVoiceFirst = 0x1000, drumVoiceStride = 0x14, drumVoiceSlots = 17;
// Each region starts where the one before ends: five drums at stride 0x14 fill 0x1000 to 0x1063,
// their mixes at stride 8 reach 0x108b, and five note slots bring the cymbals to 0x1091. A drum
// voice uses 17 of its 20 addresses, so 3 per drum have no row.
constexpr int drumMixFirst = 0x1064, drumMixStride = 8;
constexpr int drumNoteFirst = 0x108c;
constexpr int cymbalVoiceFirst = 0x1091, cymbalVoiceStride = 0x10, cymbalVoiceSlots = 11;
constexpr int cymbalMixFirst = 0x10c1, cymbalMixStride = 4;
constexpr int shakerVoiceFirst = 0x10cd, shakerVoiceSlots = 7;
constexpr int shakerMixFirst = 0x10d9;

/** The field of parameter p of a voice whose parameters fill a voice region
    (voiceSlots of them), then a mix region, then at most one note slot. */
int voiceField (int p, int n, int voiceFirst, int voiceStride, int voiceSlots, int mixFirst, int mixStride,
                int mixSlots, int noteFirst)
{
    // For drum 2, parameter 3 lands at 0x1000 + 0x14 * 2 + 3 = 0x102b, and parameter 17, the first
    // past the voice region, at 0x1064 + 8 * 2 = 0x1074.
    if (p < voiceSlots)
        return voiceFirst + voiceStride * n + p;
    if (p < voiceSlots + mixSlots)
        return mixFirst + mixStride * n + (p - voiceSlots);
    return noteFirst + n;
}

template <typename Record>
void addVoiceRows (std::vector<Row>& rows, Kind kind, int n, int voiceFirst, int voiceStride, int voiceSlots,
                   int mixFirst, int mixStride, int noteFirst)
{
    // Rows keep the address of each id, so the table must outlive them and must not be
    // reallocated.
    const auto& table = Record::getParameters();
    const int count = (int) table.size();
    // The mix region takes what the voice region leaves, less one slot when there is a note. A
    // noteFirst of 0 means no note slot, and voiceField then never reaches its last return. A
    // parameter added to the table widens the mix, which must stay within mixStride where there
    // are several voices, or their fields overlap.
    const int mixSlots = noteFirst != 0 ? count - voiceSlots - 1 : count - voiceSlots;
    for (int p = 0; p < count; ++p)
        rows.push_back ({ (juce::uint16) voiceField (p, n, voiceFirst, voiceStride, voiceSlots, mixFirst, mixStride,
                                                     mixSlots, noteFirst),
                          kind, n, p, &table[(size_t) p].id, true, true });
}

std::vector<Row> makeKitRows()
{
    std::vector<Row> rows;
    for (int n = 0; n < LumoKitPatch::numDrums; ++n)
        addVoiceRows<LumoDrumPatch> (rows, Kind::drum, n, drumVoiceFirst, drumVoiceStride, drumVoiceSlots, drumMixFirst,
                                     drumMixStride, drumNoteFirst);
    for (int n = 0; n < LumoKitPatch::numCymbals; ++n)
        addVoiceRows<LumoCymbalPatch> (rows, Kind::cymbal, n, cymbalVoiceFirst, cymbalVoiceStride, cymbalVoiceSlots,
                                       cymbalMixFirst, cymbalMixStride, 0);
    addVoiceRows<LumoShakerPatch> (rows, Kind::shaker, 0, shakerVoiceFirst, 0, shakerVoiceSlots, shakerMixFirst, 0, 0);
    return rows;
}

// Index of each synth parameter in its block, in the record's parameter order.
constexpr std::array<juce::uint8, 99> synthIndices {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b,                         //
    0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x1b, 0x1c, 0x1d, 0x1e, 0x1f, //
    0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x2b, 0x2c, 0x2d, 0x2e, 0x2f, //
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37,                                                 //
    0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x4b, 0x4c, 0x4d, 0x4e, 0x4f, 0x50, 0x51,             //
    0x56, 0x57,                                                                                     //
    0x5d, 0x5e, 0x5f, 0x60, 0x61, 0x62, 0x63,                                                       //
    0x68, 0x69, 0x6a, 0x6b, 0x6c, 0x6d, 0x6e, 0x6f, 0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, //
    0x78, 0x79, 0x7a, 0x7b, 0x7c, 0x7d, 0x7e, 0x7f
};

/** The second envelope, its selector and the resonance envelope amount are
    sent on edit but the patch read never fills them. */
bool isSynthWriteOnly (int index)
{
    return (index >= 0x30 && index <= 0x37) || index == 0x51;
}

std::vector<Row> makeSynthRows (int part)
{
    const auto base = LumoPatchFieldMap::getBlockBase (part);
    const auto& table = LumoSynthPatch::getParameters();
    jassert (table.size() == synthIndices.size());
    std::vector<Row> rows;
    // The assertion acts in debug builds only; elsewhere a size mismatch ends the rows at the
    // shorter list and leaves the remaining parameters unmapped.
    for (size_t p = 0; p < synthIndices.size() && p < table.size(); ++p)
        rows.push_back ({ (juce::uint16) (base + synthIndices[p]), Kind::synth, 0, (int) p, &table[p].id,
                          ! isSynthWriteOnly (synthIndices[p]), true });
    return rows;
}

// Offsets from mixerBase by position in the mixer's parameter table: the last, 45, gives field
// 0x502d. The lowest must stay first, since LumoPatchParameterSets takes the first read field as
// the start of the block.
constexpr std::array<juce::uint8, 25> mixerIndices { 0,  1,  2,  3,  8,  9,  10, 11, 16, 17, 18, 19, 24,
                                                     25, 28, 29, 30, 31, 35, 36, 37, 38, 39, 40, 45 };

std::vector<Row> makeMixerRows()
{
    const auto& table = LumoMixerPatch::getParameters();
    jassert (table.size() == mixerIndices.size());
    std::vector<Row> rows;
    for (size_t p = 0; p < mixerIndices.size() && p < table.size(); ++p)
        rows.push_back (
            { (juce::uint16) (mixerBase + mixerIndices[p]), Kind::mixer, 0, (int) p, &table[p].id, true, true });
    return rows;
}

template <typename Record>
std::function<void (juce::uint8)>& memberOf (ValueTreeWrapper& record, int parameterIndex)
{
    // The cast is unchecked and relies on recordOf and callbackOf choosing by the same row.kind.
    // The table's callback entry is a pointer to member, so the result refers to the function held
    // in the record itself.
    auto& typed = static_cast<Record&> (record);
    return typed.*(Record::getParameters()[(size_t) parameterIndex].callback);
}
} // namespace

//==============================================================================
LumoPatchFieldMap::Records LumoPatchFieldMap::Records::of (LumoDeviceProperties& properties)
{
    // Bass, chords and lead share one type, so a swapped order here would compile and bind the
    // wrong parts.
    return { properties.kitPatch, properties.bassSynthPatch, properties.chordsSynthPatch, properties.leadSynthPatch,
             properties.mixerPatch };
}

juce::uint16 LumoPatchFieldMap::getBlockBase (int part)
{
    switch (part)
    {
        case LumoMode::Drums:
            return kitBase;
        case LumoMode::Bass:
            return 0x2000;
        case LumoMode::Chords:
            return 0x3000;
        case LumoMode::Lead:
            return 0x4000;
        case LumoMode::Mixer:
            return mixerBase;
        default:
            return 0;
    }
}

const std::vector<LumoPatchFieldMap::Row>& LumoPatchFieldMap::getRows (int part)
{
    // Local statics are built on the first call and then stay put, so the Row pointers handed out
    // by resolve remain valid. The array order must match the ModeId values, since part is the
    // index.
    static const std::array<std::vector<Row>, numBlocks> rows { makeKitRows(), makeSynthRows (LumoMode::Bass),
                                                                makeSynthRows (LumoMode::Chords),
                                                                makeSynthRows (LumoMode::Lead), makeMixerRows() };
    static const std::vector<Row> none;
    return (part >= 0 && part < numBlocks) ? rows[(size_t) part] : none;
}

ValueTreeWrapper& LumoPatchFieldMap::recordOf (const Records& records, int part, const Row& row)
{
    switch (row.kind)
    {
        case RecordKind::drum:
            return records.kit.drumPatches[(size_t) row.recordIndex];
        case RecordKind::cymbal:
            return records.kit.cymbalPatches[(size_t) row.recordIndex];
        case RecordKind::shaker:
            return records.kit.shakerPatch;
        case RecordKind::mixer:
            return records.mixer;
        case RecordKind::synth:
            break;
    }
    // Synth rows don't say which of the three synths they belong to, so part tells them apart; a
    // part other than Bass or Chords gives Lead.
    return part == LumoMode::Bass ? records.bass : part == LumoMode::Chords ? records.chords : records.lead;
}

std::function<void (juce::uint8)>& LumoPatchFieldMap::callbackOf (ValueTreeWrapper& record, const Row& row)
{
    switch (row.kind)
    {
        case RecordKind::drum:
            return memberOf<LumoDrumPatch> (record, row.parameterIndex);
        case RecordKind::cymbal:
            return memberOf<LumoCymbalPatch> (record, row.parameterIndex);
        case RecordKind::shaker:
            return memberOf<LumoShakerPatch> (record, row.parameterIndex);
        case RecordKind::synth:
            return memberOf<LumoSynthPatch> (record, row.parameterIndex);
        case RecordKind::mixer:
            break;
    }
    return memberOf<LumoMixerPatch> (record, row.parameterIndex);
}

std::vector<LumoPatchFieldMap::Binding> LumoPatchFieldMap::resolve (const Records& records, int part)
{
    std::vector<Binding> bindings;
    const auto& rows = getRows (part);
    bindings.reserve (rows.size());
    for (const auto& row : rows)
    {
        auto& record = recordOf (records, part, row);
        // A Binding holds plain pointers, so the records must outlive it.
        bindings.push_back ({ &row, &record, &callbackOf (record, row) });
    }
    return bindings;
}
