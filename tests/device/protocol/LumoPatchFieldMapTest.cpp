// Every row of the three patch field maps against the instrument's field
// tables: property, address, block, read and write flags, and the write that
// an edit made through another state instance produces.
#include "support/ContentLinkFixture.h"

#include "device/protocol/LumoPatchFieldMap.h"
#include "device/state/LumoDeviceProperties.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace
{
using Map = LumoPatchFieldMap;
using P = LumoDeviceProperties;

// One property that several voices of the kit share, with the address it has in each voice. The
// rows are read by voice number without a bounds check, so a drum row needs five addresses, a
// cymbal row three and a shaker row one.
struct KitRow
{
    const char* property;
    std::vector<int> fields; // one per voice
};

// One property of the synth parts. Bass, Chords and Lead use the same table, so a row holds a
// position within the block and not an address.
struct SynthRow
{
    // Added to the base of the part's block: 0x4d is 0x204d for Bass, 0x304d for Chords and 0x404d
    // for Lead.
    int index;
    const char* property;
    // False for a field that is written to the instrument but not read from it.
    bool read;
};

// One property of the mixer, which exists once.
struct MixerRow
{
    // The full address, unlike the index of a synth row.
    int field;
    const char* property;
};

// The instrument's tables, as its sound engine lays the blocks out.
const std::vector<KitRow> drumRows {
    { "drumMode", { 0x1000, 0x1014, 0x1028, 0x103c, 0x1050 } },
    { "ampVelocity", { 0x1001, 0x1015, 0x1029, 0x103d, 0x1051 } },
    { "snapLevel", { 0x1002, 0x1016, 0x102a, 0x103e, 0x1052 } },
    { "snapColor", { 0x1003, 0x1017, 0x102b, 0x103f, 0x1053 } },
    { "bendDepth", { 0x1004, 0x1018, 0x102c, 0x1040, 0x1054 } },
    { "bendTime", { 0x1005, 0x1019, 0x102d, 0x1041, 0x1055 } },
    { "modulationRatio", { 0x1006, 0x101a, 0x102e, 0x1042, 0x1056 } },
    { "modulationDetune", { 0x1007, 0x101b, 0x102f, 0x1043, 0x1057 } },
    { "modulationDepth", { 0x1008, 0x101c, 0x1030, 0x1044, 0x1058 } },
    { "modulationVelocityDepth", { 0x1009, 0x101d, 0x1031, 0x1045, 0x1059 } },
    { "decayRelease", { 0x100a, 0x101e, 0x1032, 0x1046, 0x105a } },
    { "decayHold", { 0x100b, 0x101f, 0x1033, 0x1047, 0x105b } },
    { "ensnare", { 0x100c, 0x1020, 0x1034, 0x1048, 0x105c } },
    { "grit", { 0x100d, 0x1021, 0x1035, 0x1049, 0x105d } },
    { "flamCount", { 0x100e, 0x1022, 0x1036, 0x104a, 0x105e } },
    { "flamRate", { 0x100f, 0x1023, 0x1037, 0x104b, 0x105f } },
    { "fuzz", { 0x1010, 0x1024, 0x1038, 0x104c, 0x1060 } },
    { "level", { 0x1064, 0x106c, 0x1074, 0x107c, 0x1084 } },
    { "pan", { 0x1065, 0x106d, 0x1075, 0x107d, 0x1085 } },
    { "tailLevel", { 0x1066, 0x106e, 0x1076, 0x107e, 0x1086 } },
    { "tailDelay", { 0x1067, 0x106f, 0x1077, 0x107f, 0x1087 } },
    { "tailDecay", { 0x1068, 0x1070, 0x1078, 0x1080, 0x1088 } },
    { "fx", { 0x1069, 0x1071, 0x1079, 0x1081, 0x1089 } },
    { "note", { 0x108c, 0x108d, 0x108e, 0x108f, 0x1090 } },
};
// The sound fields of the three cymbals lie 16 apart, as in 0x1091, 0x10a1 and 0x10b1, while
// level, pan and fx lie 4 apart in a stretch of their own. The order of the rows matters here and
// in the other tables, because they are compared with the map position by position.
const std::vector<KitRow> cymbalRows {
    { "cymbalMode", { 0x1091, 0x10a1, 0x10b1 } },   { "ampVelocity", { 0x1092, 0x10a2, 0x10b2 } },
    { "pitch", { 0x1093, 0x10a3, 0x10b3 } },        { "color", { 0x1094, 0x10a4, 0x10b4 } },
    { "filterCutoff", { 0x1095, 0x10a5, 0x10b5 } }, { "filterVelocity", { 0x1096, 0x10a6, 0x10b6 } },
    { "filterDecay", { 0x1097, 0x10a7, 0x10b7 } },  { "decayRelease", { 0x1098, 0x10a8, 0x10b8 } },
    { "decayHold", { 0x1099, 0x10a9, 0x10b9 } },    { "flamCount", { 0x109a, 0x10aa, 0x10ba } },
    { "flamRate", { 0x109b, 0x10ab, 0x10bb } },     { "level", { 0x10c1, 0x10c5, 0x10c9 } },
    { "pan", { 0x10c2, 0x10c6, 0x10ca } },          { "fx", { 0x10c3, 0x10c7, 0x10cb } },
};
// There is one shaker, so each row has a single address. The step from 0x10d3 to 0x10d9 skips five
// fields that hold no property.
const std::vector<KitRow> shakerRows {
    { "shakerMode", { 0x10cd } },    { "velocityResponse", { 0x10ce } },
    { "shakeResponse", { 0x10cf } }, { "pitch", { 0x10d0 } },
    { "resonance", { 0x10d1 } },     { "density", { 0x10d2 } },
    { "decay", { 0x10d3 } },         { "level", { 0x10d9 } },
    { "pan", { 0x10da } },           { "fx", { 0x10db } },
};
// Nine of the 99 rows are not read: 0x30 to 0x37 and 0x51. They still have to be in the map,
// because edits to them are sent.
const std::vector<SynthRow> synthRows {
    { 0x00, "synthMode", true },
    { 0x01, "octave", true },
    { 0x02, "osc1Multiplier", true },
    { 0x03, "osc1Detune", true },
    { 0x04, "osc1Mix", true },
    { 0x05, "osc2Multiplier", true },
    { 0x06, "osc2Detune", true },
    { 0x07, "osc2Mix", true },
    { 0x08, "ringMod", true },
    { 0x09, "noiseMix", true },
    { 0x0a, "osc1Vibrato", true },
    { 0x0b, "osc2Vibrato", true },
    { 0x10, "osc1Ramp1Start", true },
    { 0x11, "osc1Ramp1End", true },
    { 0x12, "osc1Ramp1Time", true },
    { 0x13, "osc1Ramp2Start", true },
    { 0x14, "osc1Ramp2End", true },
    { 0x15, "osc1Ramp2Time", true },
    { 0x16, "osc1Ramp3Start", true },
    { 0x17, "osc1Ramp3End", true },
    { 0x18, "osc1Ramp3Time", true },
    { 0x19, "osc2Ramp1Start", true },
    { 0x1a, "osc2Ramp1End", true },
    { 0x1b, "osc2Ramp1Time", true },
    { 0x1c, "osc2Ramp2Start", true },
    { 0x1d, "osc2Ramp2End", true },
    { 0x1e, "osc2Ramp2Time", true },
    { 0x1f, "osc2Ramp3Start", true },
    { 0x20, "osc2Ramp3End", true },
    { 0x21, "osc2Ramp3Time", true },
    { 0x22, "ampEnvAttack", true },
    { 0x23, "ampEnvPeakVelocity", true },
    { 0x24, "ampEnvDecay", true },
    { 0x25, "ampEnvSustain", true },
    { 0x26, "ampEnvSustainVelocity", true },
    { 0x27, "ampEnvRelease", true },
    { 0x28, "ampEnvReleaseVelocity", true },
    { 0x29, "filterEnvAttack", true },
    { 0x2a, "filterEnvPeakVelocity", true },
    { 0x2b, "filterEnvDecay", true },
    { 0x2c, "filterEnvSustain", true },
    { 0x2d, "filterEnvSustainVelocity", true },
    { 0x2e, "filterEnvRelease", true },
    { 0x2f, "filterEnvReleaseVelocity", true },
    { 0x30, "vca2EnvAttack", false },
    { 0x31, "vca2EnvPeakVelocity", false },
    { 0x32, "vca2EnvDecay", false },
    { 0x33, "vca2EnvSustain", false },
    { 0x34, "vca2EnvSustainVelocity", false },
    { 0x35, "vca2EnvRelease", false },
    { 0x36, "vca2EnvReleaseVelocity", false },
    { 0x37, "envSelect", false },
    { 0x44, "wgMode", true },
    { 0x45, "wgPitch", true },
    { 0x46, "wgRegeneration", true },
    { 0x47, "wgDampOnHold", true },
    { 0x48, "wgDampOnRelease", true },
    { 0x49, "wgMixBack", true },
    { 0x4a, "wgMixForward", true },
    { 0x4b, "wgLFOMod", true },
    { 0x4c, "filterMode", true },
    { 0x4d, "filterCutoff", true },
    { 0x4e, "filterCutoffKey", true },
    { 0x4f, "filterCutoffEnv", true },
    { 0x50, "filterResonance", true },
    { 0x51, "filterResonanceEnv", false },
    { 0x56, "lfoRate", true },
    { 0x57, "lfoMode", true },
    { 0x5d, "outputLevel", true },
    { 0x5e, "reverbLevel", true },
    { 0x5f, "delayLevel", true },
    { 0x60, "effectSelect", true },
    { 0x61, "effectDepth", true },
    { 0x62, "effectParam1", true },
    { 0x63, "effectParam2", true },
    { 0x68, "modSource1_1Destination", true },
    { 0x69, "modSource1_1Weight", true },
    { 0x6a, "modSource1_2Destination", true },
    { 0x6b, "modSource1_2Weight", true },
    { 0x6c, "modSource1_3Destination", true },
    { 0x6d, "modSource1_3Weight", true },
    { 0x6e, "modSource2_1Destination", true },
    { 0x6f, "modSource2_1Weight", true },
    { 0x70, "modSource2_2Destination", true },
    { 0x71, "modSource2_2Weight", true },
    { 0x72, "modSource2_3Destination", true },
    { 0x73, "modSource2_3Weight", true },
    { 0x74, "modSource3_1Destination", true },
    { 0x75, "modSource3_1Weight", true },
    { 0x76, "modSource3_2Destination", true },
    { 0x77, "modSource3_2Weight", true },
    { 0x78, "modSource3_3Destination", true },
    { 0x79, "modSource3_3Weight", true },
    { 0x7a, "modSource4_1Destination", true },
    { 0x7b, "modSource4_1Weight", true },
    { 0x7c, "modSource4_2Destination", true },
    { 0x7d, "modSource4_2Weight", true },
    { 0x7e, "modSource4_3Destination", true },
    { 0x7f, "modSource4_3Weight", true },
};
// These addresses have gaps, such as the one from 0x5003 to 0x5008. Unlike those of the kit, the
// gaps are not listed or checked.
const std::vector<MixerRow> mixerRows {
    { 0x5000, "part1MixLevel" },  { 0x5001, "part1MixPan" },      { 0x5002, "part1MixFxA" },
    { 0x5003, "part1MixFxB" },    { 0x5008, "part2MixLevel" },    { 0x5009, "part2MixPan" },
    { 0x500a, "part2MixFxA" },    { 0x500b, "part2MixFxB" },      { 0x5010, "part3MixLevel" },
    { 0x5011, "part3MixPan" },    { 0x5012, "part3MixFxA" },      { 0x5013, "part3MixFxB" },
    { 0x5018, "drumsLevel" },     { 0x5019, "drumsReverbLevel" }, { 0x501c, "delayTime" },
    { 0x501d, "delayLowCut" },    { 0x501e, "delayLowPass" },     { 0x501f, "delayFeedback" },
    { 0x5023, "delayTempoSync" }, { 0x5024, "delayLevel" },       { 0x5025, "reverbMode" },
    { 0x5026, "reverbPreDelay" }, { 0x5027, "reverbTime" },       { 0x5028, "reverbDamping" },
    { 0x502d, "reverbLevel" },
};

// The 49 kit fields that hold no property.
const std::vector<std::pair<int, int>> unmappedKitRanges {
    { 0x1011, 0x1013 }, { 0x1025, 0x1027 }, { 0x1039, 0x103b }, { 0x104d, 0x104f }, { 0x1061, 0x1063 },
    { 0x106a, 0x106b }, { 0x1072, 0x1073 }, { 0x107a, 0x107b }, { 0x1082, 0x1083 }, { 0x108a, 0x108b },
    { 0x109c, 0x10a0 }, { 0x10ac, 0x10b0 }, { 0x10bc, 0x10c0 }, { 0x10c4, 0x10c4 }, { 0x10c8, 0x10c8 },
    { 0x10cc, 0x10cc }, { 0x10d4, 0x10d8 }, { 0x10dc, 0x10dc },
};

/** What one row is expected to be. */
struct Expected
{
    // The full address, with the base of the block already added for the synth parts.
    int field;
    Map::RecordKind kind;
    // The voice number, counted from 0 within its kind, and 0 for the shaker, the synths and the
    // mixer, which are single records.
    int recordIndex;
    juce::String property;
    bool read;
};

// Builds the rows of one part from the tables above, in the order in which the map has to list
// them. A part that is none of the five gives an empty list.
std::vector<Expected> expectedRows (int part)
{
    std::vector<Expected> rows;
    if (part == LumoMode::Drums)
    {
        // The voice is the outer loop, so all 24 fields of drum 0 come before the first field of
        // drum 1. Five drums of 24, three cymbals of 14 and the ten shaker fields make the 172
        // rows of the kit.
        for (int n = 0; n < 5; ++n)
            for (const auto& r : drumRows)
                rows.push_back ({ r.fields[(size_t) n], Map::RecordKind::drum, n, r.property, true });
        for (int n = 0; n < 3; ++n)
            for (const auto& r : cymbalRows)
                rows.push_back ({ r.fields[(size_t) n], Map::RecordKind::cymbal, n, r.property, true });
        for (const auto& r : shakerRows)
            rows.push_back ({ r.fields[0], Map::RecordKind::shaker, 0, r.property, true });
    }
    else if (part >= LumoMode::Bass && part <= LumoMode::Lead)
    {
        // The parts count from Drums as 0, so Bass as 1 starts at 0x2000 and Lead as 3 at 0x4000.
        for (const auto& r : synthRows)
            rows.push_back ({ 0x1000 * (part + 1) + r.index, Map::RecordKind::synth, 0, r.property, r.read });
    }
    else if (part == LumoMode::Mixer)
    {
        for (const auto& r : mixerRows)
            rows.push_back ({ r.field, Map::RecordKind::mixer, 0, r.property, true });
    }
    return rows;
}

} // namespace

TEST (LumoPatchFieldMapTest, EveryRowHasTheInstrumentsFieldPropertyAndFlags)
{
    // First and last address of each block, both included, in the order of the part numbers. A
    // block may reach beyond its last mapped field, as the mixer's does with 0x5033 against
    // 0x502d.
    const std::pair<int, int> blockRanges[] = {
        { 0x1000, 0x10dc }, { 0x2000, 0x207f }, { 0x3000, 0x307f }, { 0x4000, 0x407f }, { 0x5000, 0x5033 }
    };
    // Written out as numbers beside the tables, so that a row lost from both the map and a table
    // is still noticed.
    const int expectedCounts[] = { 172, 99, 99, 99, 25 };
    const int expectedReads[] = { 172, 90, 90, 90, 25 };

    for (int part = 0; part < Map::numBlocks; ++part)
    {
        SCOPED_TRACE (LumoMode::getName (part).toStdString());
        const auto& rows = Map::getRows (part);
        const auto expected = expectedRows (part);
        ASSERT_EQ ((int) rows.size(), expectedCounts[part]);
        // This has to stop the test on a difference, because the loop below uses the index of one
        // list in the other.
        ASSERT_EQ (rows.size(), expected.size());
        EXPECT_EQ (Map::getBlockBase (part), blockRanges[part].first);

        int reads = 0;
        // Collects each address once. If two rows shared one, the set would end up smaller than
        // the list of rows.
        std::set<int> fields;
        for (size_t i = 0; i < rows.size(); ++i)
        {
            SCOPED_TRACE ("row " + std::to_string (i) + " " + expected[i].property.toStdString());
            EXPECT_EQ (rows[i].field, expected[i].field);
            EXPECT_EQ (rows[i].kind, expected[i].kind);
            EXPECT_EQ (rows[i].recordIndex, expected[i].recordIndex);
            EXPECT_EQ (rows[i].property->toString(), expected[i].property);
            EXPECT_EQ (rows[i].read, expected[i].read);
            EXPECT_TRUE (rows[i].written); // no field is read without being written
            EXPECT_GE (rows[i].field, blockRanges[part].first);
            EXPECT_LE (rows[i].field, blockRanges[part].second);
            reads += rows[i].read ? 1 : 0;
            fields.insert (rows[i].field);
        }
        EXPECT_EQ (reads, expectedReads[part]);
        EXPECT_EQ (fields.size(), rows.size()) << "a field mapped twice";
    }

    // The kit's unmapped fields and its mapped ones fill the block exactly.
    std::set<int> kitFields;
    // Three checks together show that the kit block has no forgotten field: the mapped addresses
    // lie within the range, none of them is in the unmapped list, and 172 and 49 add up to 221,
    // the number of addresses from 0x1000 to 0x10dc.
    for (const auto& row : Map::getRows (LumoMode::Drums))
        kitFields.insert (row.field);
    int unmapped = 0;
    // Both ends belong to the range, so an entry such as 0x10c4 to 0x10c4 counts as one field.
    for (const auto& [first, last] : unmappedKitRanges)
        for (int f = first; f <= last; ++f, ++unmapped)
            EXPECT_EQ (kitFields.count (f), 0u) << std::hex << f;
    EXPECT_EQ (unmapped, 49);
    EXPECT_EQ (kitFields.size() + (size_t) unmapped, 0x10ddu - 0x1000u);

    EXPECT_TRUE (Map::getRows (LumoMode::Invalid).empty());
    // 5 is one past the Mixer, the last part. It gives an empty list, as Invalid does.
    EXPECT_TRUE (Map::getRows (5).empty());
}

TEST (LumoPatchFieldMapTest, AVoiceIsFoundByItsIndexWhereverItsNodeStands)
{
    // A kit whose drum nodes are stored in reverse order.
    juce::ValueTree runtime ("Runtime");
    P own (P::LumoDevicePropertiesId);
    own.wrapOrCreate (runtime);
    // A ValueTree is a handle to a shared node, so moving children here reorders the kit that
    // `own` holds.
    auto kit = own.kitPatch.valueTree;
    // Each step takes the last of the five drum nodes to position i: 0 1 2 3 4 becomes 4 0 1 2 3,
    // then 4 3 0 1 2, and ends as 4 3 2 1 0. This relies on the drums being the first five
    // children of the kit.
    for (int i = 0; i < 5; ++i)
        kit.moveChild (4, i, nullptr);

    P other (P::LumoDevicePropertiesId);
    // Wrapped after the reordering, so this instance meets the nodes in reverse order from the
    // start.
    other.wrap (own.valueTree);
    // Makes sure that the reordering took effect. Without it the checks below would also pass for
    // a lookup by position.
    ASSERT_EQ ((int) other.kitPatch.valueTree.getChild (0)[LumoDrumPatch::IndexPropertyId], 4);

    std::vector<int> drum3;
    for (const auto& binding : Map::resolve (Map::Records::of (other), LumoMode::Drums))
    {
        // The shaker is left out of the index comparison, as it is not one of several voices.
        if (binding.row->kind == Map::RecordKind::shaker)
            continue;
        // The record is looked at through its own node, so a binding that took the node's position
        // for its index would show 4 where the row says 0.
        EXPECT_EQ ((int) binding.record->valueTree[LumoDrumPatch::IndexPropertyId], binding.row->recordIndex);
        if (binding.row->kind == Map::RecordKind::drum && binding.row->recordIndex == 3)
            drum3.push_back (binding.row->field);
    }
    std::vector<int> expected;
    // The fields of drum 3 lie in three stretches: 17 of the sound, 6 of its mix and the note.
    // They are expected in this order because the rows of the map run that way.
    for (int f = 0x103c; f <= 0x104c; ++f)
        expected.push_back (f);
    for (int f = 0x107c; f <= 0x1081; ++f)
        expected.push_back (f);
    expected.push_back (0x108f);
    EXPECT_EQ (drum3, expected);
}

//==============================================================================
namespace
{
/** The (field, byte) records of every audio-engine SET the instrument received, by block. */
std::map<int, std::vector<std::pair<int, int>>> fieldWritesByBlock (
    const std::vector<SimulatedInstrument::Request>& requests)
{
    // Keyed by the top digit of the address, from 1 for the kit to 5 for the mixer. Each list
    // keeps the order of arrival, on which the comparison of the edits depends.
    std::map<int, std::vector<std::pair<int, int>>> writes;
    for (const auto& r : requests)
    {
        // Other requests are passed over, so ordinary traffic of the link does not count as a
        // field write.
        if (r.type() != SimulatedInstrument::typeSet || r.group() != 2)
            continue;
        // Behind the first two bytes the payload consists of groups of three, two for the address
        // and one for the value. A remainder would mean that a group was cut.
        EXPECT_EQ ((r.payload.size() - 2) % 3, 0u);
        for (size_t i = 2; i + 2 < r.payload.size(); i += 3)
        {
            // The address comes high byte first: 0x10 and 0x3c give 0x103c, which belongs to block
            // 1.
            const int field = (r.payload[i] << 8) | r.payload[i + 1];
            writes[field >> 12].push_back ({ field, r.payload[i + 2] });
        }
    }
    return writes;
}

using LumoPatchFieldMapLinkTest = ContentLinkFixture;
} // namespace

TEST_F (LumoPatchFieldMapLinkTest, EditsThroughAnotherRecordSendEveryFieldAsItsLowByte)
{
    // The value is sent as its low byte: -1 and 255 both give 0xff, and 0x15a gives 0x5a. The
    // second pass therefore changes the property but not the byte, and shows that the write is
    // sent even so.
    const int values[] = { -1, 255, 0x15a };
    const int bytes[] = { 0xff, 0xff, 0x5a };
    for (int pass = 0; pass < 3; ++pass)
    {
        SCOPED_TRACE (values[pass]);
        // Each pass is compared on its own, so the requests of the one before have to go first.
        instrument.clearRecord();
        std::map<int, std::vector<std::pair<int, int>>> expected;
        for (int part = 0; part < Map::numBlocks; ++part)
            for (const auto& binding : Map::resolve (Map::Records::of (view()), part))
            {
                // The edit is made through view(), a different state instance from the one that
                // the link holds, and so counts as a change to be sent.
                binding.record->setValue (values[pass], *binding.row->property, false);
                // Noted at the moment of the edit, so the expected list has the order of the edits
                // within each block. The order between blocks is not compared.
                expected[binding.row->field >> 12].push_back ({ binding.row->field, bytes[pass] });
            }

        // Properties without a field send nothing.
        view().kitPatch.drumPatches[2].setValue (7, LumoDrumPatch::IndexPropertyId, false);
        view().leadSynthPatch.setValue (juce::String ("Leader"), LumoSynthPatch::ModePropertyId, false);
        // The writes go out after the edits return, so the record of the instrument is complete
        // only once the link is idle.
        ASSERT_TRUE (waitUntilIdle());

        // Repeated requests are left out, or a resend would look like a field written twice.
        const auto received = fieldWritesByBlock (requestsWithoutResends());
        // Checked before the lookups below, as at() throws for a block that is absent.
        ASSERT_EQ (received.size(), 5u);
        for (const auto& [block, writes] : expected)
        {
            SCOPED_TRACE (block);
            EXPECT_EQ (received.at (block), writes); // every row once, in edit order, even an unchanged byte
        }
    }
}

TEST_F (LumoPatchFieldMapLinkTest, ValuesWrittenByTheLayerItselfAreNotSentBack)
{
    // The same edits as in the test above, but made through the link's own properties. Sending
    // these back would return each value read from the instrument to it as a write.
    for (int part = 0; part < Map::numBlocks; ++part)
        for (const auto& binding : Map::resolve (Map::Records::of (comm->getDeviceProperties()), part))
            binding.record->setValue (9, *binding.row->property, false);
    // Waiting comes first, since an empty record would prove nothing while requests could still be
    // on their way.
    ASSERT_TRUE (waitUntilIdle());
    EXPECT_TRUE (fieldWritesByBlock (requestsWithoutResends()).empty());
    // The other record heard them.
    EXPECT_EQ ((int) view().mixerPatch.valueTree[LumoMixerPatch::ReverbLevelPropertyId], 9);
}
