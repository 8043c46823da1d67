/*
 * Drives a whole AudioEngine through its MIDI entry point and its block renderer, and checks
 * gains, message parsing and voice state against fixed numbers. Engine holds the engine together
 * with the patches it is given, so a test edits a patch, hands it over again with a set call and
 * then reads the engine's fields or sums its output. Notes and controllers go in through send, and
 * renderEnergy measures what comes out. The last test works on two EngineTestRig instances
 * instead, one filtering part by part and one gathering the filters into a single batch.
 */
#include "audio/engine/AudioEngine.h"

#include "audio/engine/EnginePatchDefaults.h"

#include "support/EngineTestRig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace
{
// The set calls take addresses, so the patches live in the same object as the engine, where a test
// can change them in place.
struct Engine
{
    std::unique_ptr<AudioEngine> e = std::make_unique<AudioEngine>();
    SynthPatch synth[3] = { EnginePatchDefaults::defaultLeadPatch, EnginePatchDefaults::defaultLeadPatch,
                            EnginePatchDefaults::defaultLeadPatch };
    KitPatch kit = EnginePatchDefaults::defaultKitPatch;
    MixerPatch mixer = EnginePatchDefaults::defaultMixerParams;

    Engine()
    {
        for (int p = 0; p < 3; ++p)
            e->setSynthPatch (p, &synth[p], nullptr);
        e->setDrumPatch (&kit, nullptr);
        e->setMixPatch (&mixer);
    }

    // The part picks the receiver while the low four bits of the status carry the channel, so the
    // two vary freely: send (3, 0x99, 36, 100) plays note 36 on channel 9 of part 3.
    void send (int part, uint8_t status, uint8_t d0, uint8_t d1)
    {
        const uint8_t data[2] = { d0, d1 };
        e->parse1Message (part, status, data, 2);
    }

    // Sums the magnitudes of 64 output values per block, each shifted right by 8. The shift drops
    // small values, so a total of 0 means that every magnitude stayed below 256. Widening before
    // std::abs keeps the most negative 32-bit value from overflowing.
    int64_t renderEnergy (int blocks)
    {
        int64_t energy = 0;
        for (int b = 0; b < blocks; ++b)
        {
            e->renderBlock (true);
            for (int k = 0; k < 64; ++k)
                energy += std::abs ((int64_t) e->output()[k]) >> 8;
        }
        return energy;
    }
};
} // namespace

TEST (AudioEngineTest, MasterGainFollowsTheSumOfTheFourLevels)
{
    Engine s;
    struct Case
    {
        int levels[4];
        int gain;
    };
    // Four times 204 is 816, which still gives the full 65536; one step more, 817, already lowers
    // the gain to 65372, and the largest sum, 1020, gives 45364.
    const Case cases[] = { { { 204, 204, 204, 204 }, 65536 },
                           { { 205, 204, 204, 204 }, 65372 },
                           { { 255, 255, 255, 255 }, 45364 },
                           { { 0, 0, 0, 0 }, 65536 } };
    for (const auto& c : cases)
    {
        s.mixer[MixerParam::partMixes0_level] = (uint8_t) c.levels[0];
        s.mixer[MixerParam::partMixes1_level] = (uint8_t) c.levels[1];
        s.mixer[MixerParam::partMixes2_level] = (uint8_t) c.levels[2];
        s.mixer[MixerParam::drumsLevel] = (uint8_t) c.levels[3];
        // The gain is read right after this call with no block rendered between, so setMixPatch
        // itself has to bring it up to date.
        s.e->setMixPatch (&s.mixer);
        EXPECT_EQ (s.e->masterGain, c.gain);
    }
}

TEST (AudioEngineTest, PartZeroGainsFromTheConstructionBlocks)
{
    Engine s;
    EXPECT_EQ (s.e->computePartLevelAndSends (0), 10209);
    EXPECT_EQ (s.e->partGain[0][0], 2710);
    EXPECT_EQ (s.e->partGain[0][1], 2710);
    EXPECT_EQ (s.e->partSend[0][0], 3014);
    EXPECT_EQ (s.e->partSend[0][1], 1916);
    EXPECT_EQ (s.e->drumGain, 20200);
    EXPECT_EQ (s.e->drumReverbGain, 32767);
    EXPECT_EQ (s.e->delay.readDistance, 312);

    // Controller 91 acts on channel 0 only, and raises the send even with zero patch and mixer bytes.
    s.synth[0][SynthParam::reverbLevel] = 0;
    s.mixer[MixerParam::partMixes0_fxA] = 0;
    s.e->setSynthPatch (0, &s.synth[0], nullptr);
    EXPECT_EQ (s.e->partSend[0][0], 0);
    s.send (0, 0xB1, 91, 100);
    EXPECT_EQ (s.e->partSend[0][0], 0);
    s.send (0, 0xB0, 91, 100);
    // The 10209 is the part level checked at the top of this test: 100 * 201 * 10209 is 205200900,
    // which shifted right by 16 gives 3131.
    EXPECT_EQ (s.e->partSend[0][0], (100 * 201 * 10209) >> 16);
}

TEST (AudioEngineTest, MessageLengths)
{
    Engine s;
    const uint8_t data[2] = { 60, 100 };
    struct Case
    {
        uint8_t status;
        int len;
        int length;
    };
    // The returned length follows from the status byte, not from the bytes at hand: 0xD3 gives 2
    // with one data byte or none, and 0x93 gives 3 although only one byte is there.
    const Case cases[] = { { 0xF8, 2, 1 }, { 0x40, 2, 1 }, { 0xC5, 1, 2 }, { 0xD3, 1, 2 }, { 0xD3, 0, 2 },
                           { 0x93, 1, 3 }, { 0x80, 2, 3 }, { 0xB0, 2, 3 }, { 0xE2, 2, 3 }, { 0xA0, 2, 3 } };
    for (const auto& c : cases)
        EXPECT_EQ (s.e->parse1Message (0, c.status, data, c.len), c.length) << (int) c.status;
    s.e->parse1Message (0, 0x93, data, 1); // too short: plays nothing
    EXPECT_EQ (s.e->lead.activeVoices(), 0);
    EXPECT_EQ (s.e->parse1Message (7, 0x90, data, 2), 3); // no such part
    EXPECT_EQ (s.e->lead.activeVoices(), 0);
    // The same note with both bytes starts one voice, so the zeros above came from the short data
    // and the part number, not from a patch that cannot sound.
    s.e->parse1Message (0, 0x93, data, 2);
    EXPECT_EQ (s.e->lead.activeVoices(), 1);
}

TEST (AudioEngineTest, SilenceGivesZerosAndANoteSounds)
{
    Engine s;
    EXPECT_EQ (s.renderEnergy (400), 0);
    s.send (1, 0x90, 60, 100);
    const int64_t energy = s.renderEnergy (200);
    EXPECT_GT (energy, 1000000);
    EXPECT_LT (energy, (int64_t) 64 * 200 * ((int64_t) 1 << 23)); // well under full scale
}

TEST (AudioEngineTest, AllNotesOffOnAnyPartSilencesEveryPart)
{
    Engine s;
    s.send (0, 0x90, 60, 100);
    s.send (1, 0x90, 64, 100);
    s.send (2, 0x90, 40, 100);
    s.send (3, 0x99, 36, 100);
    s.renderEnergy (2);
    // Controller 123 goes to the drum part alone. No block is rendered before the checks, so the
    // message itself must stop the voices rather than let them fade.
    s.send (3, 0xB0, 123, 0);
    EXPECT_EQ (s.e->lead.activeVoices(), 0);
    EXPECT_EQ (s.e->chords.activeVoices(), 0);
    EXPECT_FALSE (s.e->bass.voice.isActive());
    EXPECT_EQ (s.e->bass.count, 0);
    EXPECT_FALSE (s.e->drums.drums[0].sounding());
}

TEST (AudioEngineTest, SustainPedalThroughControllers)
{
    Engine s;
    s.send (1, 0xB2, 64, 127);
    s.send (1, 0x92, 62, 100);
    // The key comes up while the pedal is down, so the envelope must not have entered its release
    // yet; the pedal's value 0 then has to start it at once.
    s.send (1, 0x82, 62, 0);
    EXPECT_NE (s.e->chords.voices[0].vca1.stage, EnvelopeWithGate::release);
    s.send (1, 0xB2, 64, 0);
    EXPECT_EQ (s.e->chords.voices[0].vca1.stage, EnvelopeWithGate::release);
}

// The engine filters the bass and the shaker in one batch with the
// polyphonic voices; each part's own render filters them itself.
TEST (AudioEngineTest, TheBassAndShakerFilteredInTheSharedBatchMatchTheirOwnRender)
{
    auto own = std::make_unique<EngineTestRig>(), shared = std::make_unique<EngineTestRig>();
    int shakerBatched = 0, bassBatched = 0;
    for (int block = 0; block < 400; ++block)
    {
        // Both rigs get the same notes at blocks 0, 100, 200 and 300, with the bass on 36 to 39
        // and the chords on 60 to 63, so a difference can only come from how the filters are run.
        for (auto* r : { own.get(), shared.get() })
            if (block % 100 == 0)
            {
                r->kit.noteOn (9, 70, 120); // the shaker
                r->kit.noteOn (9, 42, 100);
                r->mono.noteOn (36 + block / 100, 1, 100);
                r->poly.attack (60 + block / 100, 1, 100);
            }
        own->beginBlock();
        own->kit.render();
        own->poly.process();
        own->mono.process();

        // The begin calls leave unfiltered input behind and the end calls finish the block from
        // the filtered copy, so every begin has to come before the batch and every end after it.
        shared->beginBlock();
        const bool shaker = shared->kit.beginRender();
        shared->poly.beginProcess();
        const bool bass = shared->mono.beginProcess();
        ResonantFilter* filters[8];
        const int16_t* in[8];
        int16_t out[8][32];
        int n = 0;
        for (int i = 0; i < shared->poly.lowPassCount; ++i, ++n)
        {
            filters[n] = shared->poly.lowPass[i];
            in[n] = shared->poly.lowPassIn[i];
        }
        // Rows are packed without gaps: with three polyphonic filters the bass takes row 3 and the
        // shaker row 4, or row 3 when there is no bass in this block.
        const int bassAt = n, shakerAt = n + (bass ? 1 : 0);
        if (bass)
        {
            filters[n] = &shared->mono.voice.filter;
            in[n++] = shared->mono.voice.mix;
        }
        if (shaker)
        {
            filters[n] = &shared->kit.shaker.lowpass;
            in[n++] = shared->kit.shaker.out;
        }
        ResonantFilter::processLowPassBatch (filters, in, out, n);
        // The polyphonic voices fill the first rows of the batch, so their results can be copied
        // in one piece.
        std::memcpy (shared->poly.filteredBlocks, out, (size_t) shared->poly.lowPassCount * sizeof (out[0]));
        shared->kit.endRender (shaker ? out[shakerAt] : nullptr);
        shared->poly.endProcess();
        shared->mono.endProcess (bass ? out[bassAt] : nullptr);
        shakerBatched += shaker ? 1 : 0;
        bassBatched += bass ? 1 : 0;

        ASSERT_EQ (std::memcmp (own->mainMix, shared->mainMix, sizeof (own->mainMix)), 0) << block;
        ASSERT_EQ (std::memcmp (own->fxSend, shared->fxSend, sizeof (own->fxSend)), 0) << block;
        ASSERT_EQ (std::memcmp (own->mono.output, shared->mono.output, sizeof (own->mono.output)), 0) << block;
        ASSERT_EQ (std::memcmp (own->poly.output, shared->poly.output, sizeof (own->poly.output)), 0) << block;
    }
    // Guards against a comparison that passes because the bass or the shaker hardly ever joined
    // the batch.
    EXPECT_GT (shakerBatched, 50);
    EXPECT_GT (bassBatched, 50);
}
