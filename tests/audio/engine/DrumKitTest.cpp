/*
 * Plays the drum kit on an EngineTestRig and checks its decay law, gains, releases, flams, sample
 * drums and shaker. Kit wraps the rig: a test plays notes on the kit, advances it with block and
 * reads either the voices' fields or the energy of the mix. Patch edits go into the rig's kitPatch
 * and are followed by applyPatches before the next note.
 */
#include "audio/engine/DrumKit.h"

#include "audio/engine/DrumDecay.h"
#include "support/EngineTestRig.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// The reference k points into the rig, so rig has to stay declared first: members are initialised
// in the order of their declaration.
struct Kit
{
    std::unique_ptr<EngineTestRig> rig = std::make_unique<EngineTestRig>();
    DrumKit& k = rig->kit;

    void block()
    {
        rig->beginBlock();
        k.render();
    }

    // Covers the most recently rendered block only, both channels added up, so a test that wants a
    // peak has to call it after each block.
    int64_t energy() const
    {
        int64_t e = 0;
        for (const auto& f : rig->mainMix)
            e += std::abs ((int64_t) f[0]) + std::abs ((int64_t) f[1]);
        return e;
    }
};
} // namespace

TEST (DrumKitTest, DecayLawEndsAt96And15968)
{
    EXPECT_EQ (DrumDecay::F (255), 96);
    EXPECT_EQ (DrumDecay::F (0), 15968);
    EXPECT_EQ (DrumDecay::F0 (255), 0);
    // The byte is turned round as x = 255 - b, with its high four bits as the exponent and its low
    // four bits plus 16 as the mantissa. For 240 the shifted mantissa vanishes and 96 remains; for
    // 127 it is (16 << 8) >> 6 = 64, giving 160. For 0 it is (31 << 15) >> 6 = 15872, giving
    // 15968.
    EXPECT_EQ (DrumDecay::F (240), 96 + ((31 << 0) >> 6) + 0); // x = 15: mantissa 31, exponent 0
    EXPECT_EQ (DrumDecay::F (127), ((16 | 0) << 8 >> 6) + 96); // x = 128
    // A larger byte must never decay faster than the one before it.
    for (int b = 1; b < 256; ++b)
        EXPECT_LE (DrumDecay::F (b), DrumDecay::F (b - 1)) << b;
}

TEST (DrumKitTest, ConstructionKitGainsFollowTheLevelAndPanLaw)
{
    Kit s;
    struct Case
    {
        int slot;
        int left;
        int right;
        int reverb;
    };
    const Case cases[] = {
        { 0, 6750, 6750, 0 },   // drum 0: level 225, centre, no send
        { 2, 505, 418, 118 },   // drum 2: level 58, pan -14, fx 133
        { 6, 2038, 1232, 453 }, // cymbal 1: level 110, pan -37, fx 138
        { 8, 1573, 1573, 475 }, // shaker: twice as loud a law
        { 9, 5363, 5363, 0 },   // sample drum 0: level 200
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (s.k.drumGainLeft[c.slot], c.left) << c.slot;
        EXPECT_EQ (s.k.drumGainRight[c.slot], c.right) << c.slot;
        EXPECT_EQ (s.k.drumReverbSend[c.slot], c.reverb) << c.slot;
    }
    // Integer division and shifts round down here: 11000 / 12 is 916, 11000 / 112 is 98, and 385
    // >> 3 is 48.
    EXPECT_EQ (s.k.tailDecayRate[0], 11000 / 12);
    EXPECT_EQ (s.k.tailDecayRate[2], 11000 / 112);
    EXPECT_EQ (s.k.drums[2].modulationRatio, ((-127 + 512) * 1) >> 3);
    EXPECT_EQ (s.k.cymbals[0].tableIncrement, 174 * 256 + 0x7000);
}

TEST (DrumKitTest, EveryKitVoiceSoundsAndFallsSilentAgain)
{
    for (int slot = 0; slot <= KitPatch::shakerSlot; ++slot)
    {
        SCOPED_TRACE (slot);
        // A new kit for each slot, so that the tail of one voice cannot count as the sound of the
        // next.
        Kit s;
        s.k.noteOn (9, s.rig->kitPatch.midiNotes[slot], 120);
        int64_t loudest = 0;
        for (int b = 0; b < 20; ++b)
        {
            s.block();
            loudest = std::max (loudest, s.energy());
        }
        EXPECT_GT (loudest, 1000000);
        s.k.release (9, s.rig->kitPatch.midiNotes[slot], 0);
        for (int b = 0; b < 10000; ++b) // cymbal 2 releases slower than it holds
            s.block();
        for (const auto& d : s.k.drums)
            EXPECT_FALSE (d.sounding());
        for (const auto& c : s.k.cymbals)
            EXPECT_FALSE (c.sounding());
        // Only the tails' last few units of noise remain, 60 dB below the hit.
        EXPECT_LT (s.energy(), loudest / 1000);
    }
}

TEST (DrumKitTest, ReleaseOnAnotherChannelKeepsTheHoldDecay)
{
    Kit s;
    // Note 38 belongs to drum 1. The release is matched on channel as well as note, and only the
    // matching one switches the rate and gives up the channel.
    const int hold = DrumDecay::F (s.rig->kitPatch.drums[1][DrumParam::decayHold]);
    s.k.noteOn (3, 38, 100);
    s.k.release (4, 38, 0);
    EXPECT_EQ (s.k.drums[1].decayRate, hold);
    s.k.release (3, 38, 0);
    EXPECT_EQ (s.k.drums[1].decayRate, DrumDecay::F (s.rig->kitPatch.drums[1][DrumParam::decayRelease]));
    EXPECT_EQ (s.k.voiceChannel[1], DrumKit::noChannel);
}

TEST (DrumKitTest, FlamsRetriggerTheDrum)
{
    Kit s;
    s.rig->kitPatch.drums[0][DrumParam::flamCount] = 3;
    s.rig->kitPatch.drums[0][DrumParam::flamRate] = 90; // every 10 blocks plus 0..7
    // The flam bytes were edited in the patch, so they have to be applied before the note is
    // played.
    s.rig->applyPatches();
    s.k.noteOn (9, 36, 100);
    int retriggers = 0;
    // Taken after the note, so the first hit is not counted. A flam then shows as an amplitude
    // that rises from one block to the next, where decay alone would only lower it.
    int32_t previous = s.k.drums[0].amplitude;
    for (int b = 0; b < 200; ++b)
    {
        s.block();
        if (s.k.drums[0].amplitude > previous)
            ++retriggers;
        previous = s.k.drums[0].amplitude;
    }
    // Three flams at most 17 blocks apart need 51 blocks, well inside the 200 rendered.
    EXPECT_EQ (retriggers, 3);
    EXPECT_EQ (s.k.drums[0].flamCount, 0);
}

TEST (DrumKitTest, SampleDrumsPlayTheirNoteRangeBesideASharedSynthDrum)
{
    Kit s;
    // Three note ranges with one velocity range each, every range mapped to its own square wave,
    // so the sample a voice plays tells which range was chosen.
    TestSampleSet set (3);
    set.set.numNoteRanges = 3;
    set.set.noteThresholds[0] = 40;
    set.set.noteThresholds[1] = 50;
    for (int i = 0; i < 3; ++i)
    {
        set.set.numVelocityRanges[i] = 1;
        set.set.sampleMap[i][0] = (uint16_t) i;
        std::vector<int16_t> frames (20000);
        for (size_t f = 0; f < frames.size(); ++f)
            frames[f] = (int16_t) ((f % 40 < 20 ? 1 : -1) * 8000);
        set.setSlot (i, frames, -1.0f);
    }
    s.rig->slots[3] = set.slot();
    s.rig->kitPatch.midiNotes[KitPatch::firstSampleDrumSlot + 1] = 36; // shares drum 0's note
    s.rig->kitPatch.sampleDrums[5][SampleDrumParam::decayHold] = 255;
    s.rig->applyPatches (nullptr, &set.set);

    s.k.noteOn (9, 36, 110);
    EXPECT_GT (s.k.drums[0].amplitude, 0);
    EXPECT_EQ (s.k.sampleVoiceNote[0], 36);
    // Gain index 10 is sample drum 1 in the kit-wide slot order, where the sample drums start at
    // 9.
    EXPECT_EQ (s.k.sampleVoiceGainIndex[0], 10);
    s.block();
    // The sample drum's number picks the range, not the key: key 36 plays sample drum 1 and so
    // range 1, although 36 itself lies in range 0. With the set in slot 3 the id is 3 * 96 + 1 =
    // 289.
    EXPECT_EQ (s.k.sampleVoices[0].player.globalSampleId, 3 * 96 + 1); // range 1 starts at note 41

    // Patch 5 never decays while held: its amplitude stays until the release.
    const int note5 = s.rig->kitPatch.midiNotes[KitPatch::firstSampleDrumSlot + 5];
    s.k.noteOn (9, note5, 127);
    EXPECT_EQ (s.k.sampleVoiceNote[1], 255); // patch 5 is not below the set's three ranges
    s.rig->kitPatch.midiNotes[KitPatch::firstSampleDrumSlot + 2] = 60;
    s.rig->kitPatch.sampleDrums[2][SampleDrumParam::decayHold] = 255;
    s.rig->applyPatches (nullptr, &set.set);
    s.k.noteOn (9, 60, 127);
    // Voice 0 is still held by note 36, so this note lands on the next one.
    const int v = 1;
    EXPECT_EQ (s.k.sampleVoiceNote[v], 60);
    const int32_t start = s.k.sampleVoices[v].amplitude;
    for (int b = 0; b < 100; ++b)
        s.block();
    EXPECT_EQ (s.k.sampleVoices[v].amplitude, start);
    s.k.release (9, 60, 0);
    s.block();
    EXPECT_LT (s.k.sampleVoices[v].amplitude, start);
}

TEST (DrumKitTest, ShakerInModeOneSoundsFromTheShakeControllerAlone)
{
    Kit s;
    s.rig->kitPatch.shaker[ShakerParam::shakerMode] = 1;
    s.rig->applyPatches();
    // No note is played in this test, so all the energy measured below comes from the controller.
    s.k.shake (127, 0);
    int64_t loudest = 0;
    for (int b = 0; b < 50; ++b)
    {
        s.block();
        loudest = std::max (loudest, s.energy());
    }
    EXPECT_GT (loudest, 1000000);
    s.k.silence();
    EXPECT_EQ (s.k.shaker.energy, 0);
    EXPECT_EQ (s.k.shaker.smoothedShake, 0);
}
