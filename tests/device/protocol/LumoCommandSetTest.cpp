#include "device/protocol/LumoCommandSet.h"
#include "device/protocol/AudioEngineFieldRouting.h"

#include <gtest/gtest.h>

namespace
{
using Set = LumoCommandSet;

struct PartRow
{
    int part;
    juce::uint16 tuning, presetName, quantize, volume, reverb, delay;
};

// Drums, Bass, Chords, Lead, then parts with no such parameters.
const PartRow partRows[] = {
    { LumoMode::Drums, 11, 28, 6, 0x5018, 0x5019, 0 },      { LumoMode::Bass, 10, 27, 5, 0x5010, 0x5012, 0x5013 },
    { LumoMode::Chords, 9, 26, 4, 0x5008, 0x500A, 0x500B }, { LumoMode::Lead, 8, 25, 3, 0x5000, 0x5002, 0x5003 },
    { LumoMode::Mixer, 0xFFFF, 0xFFFF, 6, 0, 0, 0 },        { LumoMode::Invalid, 0xFFFF, 0xFFFF, 6, 0, 0, 0 },
};
} // namespace

TEST (LumoCommandSetTest, PartParametersFollowTheirRulesAndInvertForThePlayingParts)
{
    for (const auto& row : partRows)
    {
        SCOPED_TRACE (row.part);
        EXPECT_EQ (row.tuning, Set::tuningParameter (row.part));
        EXPECT_EQ (row.presetName, Set::presetNameParameter (row.part));
        EXPECT_EQ (row.quantize, Set::quantizeParameter (row.part));
        EXPECT_EQ (row.volume, Set::volumeField (row.part));
        EXPECT_EQ (row.reverb, Set::reverbField (row.part));
        EXPECT_EQ (row.delay, Set::delayField (row.part));

        const auto expected = Set::isPlayingPart (row.part) ? (LumoMode::ModeId) row.part : LumoMode::Invalid;
        EXPECT_EQ (expected, Set::partOfTuningParameter (row.tuning));
        EXPECT_EQ (expected, Set::partOfPresetNameParameter (row.presetName));
        EXPECT_EQ (expected, Set::partOfVolumeField (row.volume));
        EXPECT_EQ (expected, Set::partOfReverbField (row.reverb));
        if (row.part != LumoMode::Drums)
        {
            EXPECT_EQ (expected, Set::partOfDelayField (row.delay));
        }
    }
    EXPECT_EQ (LumoMode::Drums, Set::partOfQuantizeParameter (6));
    EXPECT_EQ (LumoMode::Invalid, Set::partOfQuantizeParameter (7));
    EXPECT_EQ (LumoMode::Invalid, Set::partOfDelayField (0));
}

TEST (AudioEngineFieldRoutingTest, AddressesRouteToTheirBlocksPart)
{
    const std::pair<juce::uint16, LumoMode::ModeId> cases[] = {
        { 0x1000, LumoMode::Drums },   { 0x10dc, LumoMode::Drums },   { 0x10dd, LumoMode::Invalid },
        { 0x2000, LumoMode::Bass },    { 0x207f, LumoMode::Bass },    { 0x2080, LumoMode::Invalid },
        { 0x3000, LumoMode::Chords },  { 0x307f, LumoMode::Chords },  { 0x30ff, LumoMode::Invalid },
        { 0x4000, LumoMode::Lead },    { 0x407f, LumoMode::Lead },    { 0x4fff, LumoMode::Invalid },
        { 0x5000, LumoMode::Mixer },   { 0x5033, LumoMode::Mixer },   { 0x5034, LumoMode::Invalid },
        { 0x0000, LumoMode::Invalid }, { 0x0001, LumoMode::Invalid }, { 0x0fff, LumoMode::Invalid },
        { 0xffff, LumoMode::Invalid },
    };
    for (const auto& [field, part] : cases)
        EXPECT_EQ (part, AudioEngineFieldRouting::routeToPart (field)) << std::hex << field;
}
