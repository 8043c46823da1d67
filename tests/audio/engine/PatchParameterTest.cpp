/*
 * Pins the layout of the patch data: which byte belongs to which parameter, what range it may
 * have, and where the blocks lie inside a kit. A table has one row per byte of its block, so the
 * index of a row is also a byte offset, and the device records have to list their properties in
 * the same order. Moving a row therefore affects several of these tests at once. The built-in
 * default patches are checked against the same tables.
 */
#include "audio/engine/EngineParameterTables.h"
#include "audio/engine/EnginePatchDefaults.h"
#include "device/state/LumoCymbalPatch.h"
#include "device/state/LumoDrumPatch.h"
#include "device/state/LumoShakerPatch.h"
#include "device/state/LumoSynthPatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace
{
// rows includes the reserved ones, so a table has rows - reserved parameters with an id: 128 - 29
// = 99 for the synth.
struct TableCase
{
    const char* name;
    const PatchParameterTable* table;
    int rows;
    int reserved;
};

const TableCase tables[] = {
    { "synth", &synth_voice_parameters, 128, 29 },          { "drum", &drum_voice_parameters, 20, 3 },
    { "cymbal", &cymbal_voice_parameters, 16, 5 },          { "shaker", &shaker_voice_parameters, 12, 5 },
    { "sampleDrum", &drum_sample_voice_parameters, 28, 7 }, { "mixer", &mixer_parameters, 52, 28 },
};

// Record needs a static getParameters() whose entries carry an id. Their order is kept, as the
// comparison with the tables relies on it.
template <typename Record>
std::vector<std::string> recordIds()
{
    std::vector<std::string> ids;
    for (const auto& p : Record::getParameters())
        ids.push_back (p.id.toString().toStdString());
    return ids;
}

// Reserved rows have an empty id and no property in the records, so they are left out before the
// two orders are compared.
std::vector<std::string> tableIds (const PatchParameterTable& t)
{
    std::vector<std::string> ids;
    for (const auto& row : t)
        if (! row.isReserved())
            ids.push_back (row.id);
    return ids;
}
} // namespace

TEST (PatchParameterTest, SixTablesHold256RowsOf77ReservedWithUniqueIds)
{
    int rows = 0, reserved = 0;
    for (const auto& c : tables)
    {
        SCOPED_TRACE (c.name);
        ASSERT_EQ (c.table->numRows, c.rows);
        int tableReserved = 0;
        // Made anew for each table: an id has to be unique within its table, while flamCount, for
        // one, occurs in two of them.
        std::set<std::string> ids;
        for (const auto& row : *c.table)
        {
            EXPECT_EQ (row.scale, 1.0f);
            EXPECT_EQ (row.flag, 0);
            EXPECT_LE (row.min, row.max);
            if (row.isReserved())
            {
                ++tableReserved;
                EXPECT_STREQ (row.label, "-reserved");
                EXPECT_STREQ (row.id, "");
                EXPECT_EQ (row.min, 0);
                EXPECT_EQ (row.max, 1);
            }
            else
            {
                EXPECT_TRUE (ids.insert (row.id).second) << row.id;
                // Converting one side to std::string makes this a comparison of text and not of
                // pointers.
                EXPECT_GE (row.min, row.id == std::string ("outputLevel") ? -128 : -127) << row.id;
            }
        }
        EXPECT_EQ (tableReserved, c.reserved);
        rows += c.table->numRows;
        reserved += tableReserved;
    }
    EXPECT_EQ (rows, 256);
    EXPECT_EQ (reserved, 77);
}

TEST (PatchParameterTest, TableIdsAreThePatchRecordsPropertiesInByteOrder)
{
    // The voice records list their table's parameters first, then their mix properties.
    auto startsWith = [] (const std::vector<std::string>& record, const std::vector<std::string>& table)
    { return record.size() >= table.size() && std::equal (table.begin(), table.end(), record.begin()); };
    // The synth record must match in full, while the other three may continue after the table's
    // ids. startsWith compares the sizes first because std::equal reads as many record entries as
    // the table has.
    EXPECT_EQ (tableIds (synth_voice_parameters), recordIds<LumoSynthPatch>());
    EXPECT_TRUE (startsWith (recordIds<LumoDrumPatch>(), tableIds (drum_voice_parameters)));
    EXPECT_TRUE (startsWith (recordIds<LumoCymbalPatch>(), tableIds (cymbal_voice_parameters)));
    EXPECT_TRUE (startsWith (recordIds<LumoShakerPatch>(), tableIds (shaker_voice_parameters)));
}

TEST (PatchParameterTest, RowsReadBytesSignedOnlyWhenTheirMinimumIsNegative)
{
    // 0x81 is 129 as an unsigned byte and -127 as a signed one. osc1Detune has a negative minimum
    // and reads it as signed, osc1Mix does not. 0x80 would be -128, one below the minimum of
    // osc1Detune, and is refused.
    const auto& detune = synth_voice_parameters[synth_voice_parameters.indexOf ("osc1Detune")];
    const auto& mix = synth_voice_parameters[synth_voice_parameters.indexOf ("osc1Mix")];
    EXPECT_EQ (detune.read (0x81), -127);
    EXPECT_EQ (mix.read (0x81), 129);
    EXPECT_TRUE (detune.accepts (0x81));
    EXPECT_FALSE (detune.accepts (0x80));

    struct Bound
    {
        const PatchParameterTable* table;
        const char* id;
        int min;
        int max;
    };
    const Bound bounds[] = {
        { &synth_voice_parameters, "outputLevel", -128, 127 },
        { &synth_voice_parameters, "octave", -2, 5 },
        { &synth_voice_parameters, "synthMode", 0, 5 },
        { &synth_voice_parameters, "modSource4_3Weight", -127, 127 },
        { &mixer_parameters, "delayPatch_time", 0, 127 },
        { &mixer_parameters, "delayPatch_lowCut", 0, 200 },
        { &drum_voice_parameters, "modulationRatio", 1, 100 },
        { &drum_sample_voice_parameters, "flamCount", 0, 9 },
    };
    for (const auto& b : bounds)
    {
        const int i = b.table->indexOf (b.id);
        // A missing id has to end the test here, before the result is used as an index.
        ASSERT_GE (i, 0) << b.id;
        EXPECT_EQ ((*b.table)[i].min, b.min) << b.id;
        EXPECT_EQ ((*b.table)[i].max, b.max) << b.id;
    }
    // These indices are byte positions in a block, and the same id can have different ones:
    // flamCount is byte 14 of a drum but byte 26 of a sample drum.
    EXPECT_EQ (synth_voice_parameters.indexOf ("outputLevel"), 93);
    EXPECT_EQ (synth_voice_parameters.indexOf ("modSource1_1Destination"), 104);
    EXPECT_EQ (drum_voice_parameters.indexOf ("flamCount"), 14);
    EXPECT_EQ (drum_sample_voice_parameters.indexOf ("flamCount"), 26);
    EXPECT_EQ (drum_sample_voice_parameters.indexOf ("flamRate"), 27);
    EXPECT_EQ (mixer_parameters.indexOf ("reverbLevel"), 45);
}

TEST (PatchParameterTest, BlocksHaveTheirSizesAndKitOffsets)
{
    // The sizes equal the row counts of the synth and mixer tables, 128 and 52, so a block has no
    // padding.
    EXPECT_EQ (sizeof (SynthPatch), 128u);
    EXPECT_EQ (sizeof (KitPatch), 863u);
    EXPECT_EQ (sizeof (MixerPatch), 52u);
    // Each offset is the sum of what precedes it. 5 drums of 20 bytes reach 100, their mixes of 8
    // reach 140 and their notes 145. 3 cymbals of 16 reach 193 and their mixes of 4 reach 205. The
    // shaker's 12 bytes and its mix of 4 reach 221. 16 sample drums of 28 reach 669, their mixes
    // of 8 reach 797 and their notes 813. Two lists of 25 slots then end at 863.
    EXPECT_EQ (offsetof (KitPatch, drums), 0u);
    EXPECT_EQ (offsetof (KitPatch, drumMixes), 100u);
    EXPECT_EQ (offsetof (KitPatch, drumNotes), 140u);
    EXPECT_EQ (offsetof (KitPatch, cymbals), 145u);
    EXPECT_EQ (offsetof (KitPatch, cymbalMixes), 193u);
    EXPECT_EQ (offsetof (KitPatch, shaker), 205u);
    EXPECT_EQ (offsetof (KitPatch, shakerMix), 217u);
    EXPECT_EQ (offsetof (KitPatch, sampleDrums), 221u);
    EXPECT_EQ (offsetof (KitPatch, sampleDrumMixes), 669u);
    EXPECT_EQ (offsetof (KitPatch, sampleDrumNotes), 797u);
    EXPECT_EQ (offsetof (KitPatch, midiNotes), 813u);
    EXPECT_EQ (offsetof (KitPatch, priorities), 838u);
    // The shaker has slot 8, after 5 drums and 3 cymbals: 813 + 8 = 821 and 838 + 8 = 846.
    EXPECT_EQ (offsetof (KitPatch, midiNotes) + KitPatch::shakerSlot, 821u);
    EXPECT_EQ (offsetof (KitPatch, priorities) + KitPatch::shakerSlot, 846u);
    EXPECT_EQ (sizeof (DrumMix), 8u);
    EXPECT_EQ (sizeof (CymbalMix), 4u);
}

TEST (PatchParameterTest, KitSubBlocksOutsideTheKitAreRefused)
{
    // The accessors return pointers into this kit, valid only while it lives, and null for an
    // index outside the array. The last valid indices are 4, 2 and 15.
    KitPatch kit {};
    EXPECT_EQ (kit.drum (4), &kit.drums[4]);
    EXPECT_EQ (kit.drum (5), nullptr);
    EXPECT_EQ (kit.drum (-1), nullptr);
    EXPECT_EQ (kit.cymbal (2), &kit.cymbals[2]);
    EXPECT_EQ (kit.cymbal (3), nullptr);
    EXPECT_EQ (kit.sampleDrum (15), &kit.sampleDrums[15]);
    EXPECT_EQ (kit.sampleDrum (16), nullptr);
}

TEST (PatchParameterTest, ConstantBlocksAreValidAndCarryTheirKeyBytes)
{
    using namespace EnginePatchDefaults;
    EXPECT_TRUE (synth_voice_parameters.isValidBlock (defaultLeadPatch.bytes));
    EXPECT_TRUE (synth_voice_parameters.isValidBlock (cleanSamplePlaybackPatch.bytes));
    EXPECT_TRUE (mixer_parameters.isValidBlock (defaultMixerParams.bytes));
    for (const auto& d : defaultKitPatch.drums)
        EXPECT_TRUE (drum_voice_parameters.isValidBlock (d.bytes));
    for (const auto& c : defaultKitPatch.cymbals)
        EXPECT_TRUE (cymbal_voice_parameters.isValidBlock (c.bytes));
    EXPECT_TRUE (shaker_voice_parameters.isValidBlock (defaultKitPatch.shaker.bytes));
    EXPECT_TRUE (drum_sample_voice_parameters.isValidBlock (defaultKitPatch.sampleDrums[7].bytes));

    // s() gives the byte as a signed value, here -40, while the index operator below gives values
    // up to 255.
    EXPECT_EQ (defaultLeadPatch.s (SynthParam::modSource3_3Weight), -40);
    EXPECT_EQ (cleanSamplePlaybackPatch[SynthParam::synthMode], 4);
    EXPECT_EQ (defaultKitPatch.drums[2].s (DrumParam::modulationDetune), -127);
    EXPECT_EQ (defaultKitPatch.drumMixes[2].pan, -14);
    EXPECT_EQ (defaultKitPatch.cymbalMixes[1].pan, -37);
    // 144 does not fit a signed byte, so fx is unsigned, whereas the pan values above are signed.
    EXPECT_EQ (defaultKitPatch.shakerMix.fx, 144);
    const uint8_t midiNotes[25] = { 36, 38, 39, 43, 45, 42, 49, 51, 70, 37, 40, 41, 44,
                                    46, 47, 48, 50, 52, 53, 54, 55, 56, 57, 58, 59 };
    // The 25 slots are 5 drums, 3 cymbals, the shaker and 16 sample drums, so the shaker's note is
    // the 70 at index 8. By default the priority of a slot is its own index.
    for (int i = 0; i < KitPatch::numSlots; ++i)
    {
        EXPECT_EQ (defaultKitPatch.midiNotes[i], midiNotes[i]);
        EXPECT_EQ (defaultKitPatch.priorities[i], i);
    }
    EXPECT_EQ (defaultMixerParams[MixerParam::reverbLevel], 149);
    EXPECT_EQ (defaultMixerParams[MixerParam::drumsReverbLevel], 255);
}
