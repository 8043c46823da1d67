/*
 * Runs single synth voices on their own buffers and checks pitch, filter modes, release, level
 * modulation, sample playback and the waveguide's loop length. The fixture wires a voice to its
 * scratch, ring, envelopes, noise and queue and gives it a plain patch; a test changes that patch,
 * calls setPatch again, starts a note and renders blocks of 32 samples. Pitch is measured from the
 * rendered sound, while other tests read the voice's fields or peak levels.
 */
#include "audio/engine/SynthVoice.h"

#include "support/EngineTestRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
/** A voice on its own buffers, playing a plain sawtooth on oscillator 1
        through a fully open low-pass filter, with the waveguide silent. */
struct VoiceFixture
{
    // The voice is given pointers to these members and to the patch, so the fixture has to stay
    // where it was built.
    SynthScratch scratch {};
    int16_t ring[SynthVoice::ringSize] {};
    SynthPartEnvelopes envelopes;
    NoiseGenerator noise;
    int16_t out[32] {};
    SampleRequestQueue queue;
    SynthPatch patch {};
    SynthVoice voice;

    VoiceFixture()
    {
        using namespace SynthParam;
        patch[synthMode] = 1;
        patch[octave] = 1;
        patch[osc1Multiplier] = 1;
        patch[osc2Multiplier] = 1;
        patch[SynthParam::osc1Mix] = 200;
        // Full sustain keeps the level steady, which the pitch measurement over half a second
        // relies on.
        patch[ampEnvSustain] = 255;
        patch[ampEnvDecay] = 1;
        patch[ampEnvRelease] = 1;
        patch[filterCutoff] = 255;
        patch[filterEnvDecay] = 1;
        patch[filterEnvRelease] = 1;
        patch[lfoRate] = 0;
        noise.generate();
        voice.init (&scratch, ring, &envelopes, noise.noiseBlock[0], out, &queue);
        voice.setPatch (&patch, nullptr);
    }

    std::vector<int16_t> render (int blocks)
    {
        std::vector<int16_t> s;
        for (int b = 0; b < blocks; ++b)
        {
            // true makes the voice overwrite out instead of adding to it, so no block contains the
            // one before.
            voice.process (true);
            s.insert (s.end(), out, out + 32);
        }
        return s;
    }
};

/** Frequency from the mean spacing of rising zero crossings, interpolated. */
double measureFrequency (const std::vector<int16_t>& s, size_t skip)
{
    std::vector<double> crossings;
    // A fall from -100 to 300 would cross a quarter of the way, 100 / 400, past sample i - 1. The
    // divisor cannot be zero, as the first sample is negative and the second is not. The wave must
    // rise through zero once per period, or the result comes out too high.
    for (size_t i = skip + 1; i < s.size(); ++i)
        if (s[i - 1] < 0 && s[i] >= 0)
            crossings.push_back ((double) (i - 1) + (double) -s[i - 1] / (double) (s[i] - s[i - 1]));
    if (crossings.size() < 2)
        return 0.0;
    // n crossings enclose n - 1 periods, hence the minus one; with fewer than two there is nothing
    // to measure and the result is 0.
    return 48000.0 * (double) (crossings.size() - 1) / (crossings.back() - crossings.front());
}
} // namespace

TEST (SynthVoiceTest, Note69AtOctave1SoundsAt440Hz)
{
    VoiceFixture f;
    f.voice.attack (69, 127, false);
    const auto s = f.render (750);
    // 750 blocks are 24000 samples, half a second at 48000 Hz; skipping 4800 leaves out the first
    // tenth of a second.
    EXPECT_NEAR (measureFrequency (s, 4800), 440.0, 0.5);

    VoiceFixture low;
    low.patch[SynthParam::octave] = 0;
    low.voice.setPatch (&low.patch, nullptr);
    low.voice.attack (57, 127, false);
    // Note 57 lies an octave below 69, at 220 Hz, and octave 0 halves that again.
    EXPECT_NEAR (measureFrequency (low.render (750), 4800), 110.0, 0.2);
}

TEST (SynthVoiceTest, PitchFactorAndMultiplierScaleTheFrequency)
{
    VoiceFixture f;
    f.patch[SynthParam::osc1Multiplier] = 2;
    f.voice.setPatch (&f.patch, nullptr);
    f.voice.setPitchFactor (ChannelMIDIStates::bendFactor (2, 16383)); // almost +2 semitones
    f.voice.attack (57, 127, false);
    // 220 * 1.1224 * 2 is about 493.9 Hz.
    const double expected = 220.0 * ChannelMIDIStates::bendFactor (2, 16383) * 2.0;
    EXPECT_NEAR (measureFrequency (f.render (750), 4800), expected, 0.5);
}

TEST (SynthVoiceTest, FilterModesOutsideTheRangeLeaveTheOutputAlone)
{
    VoiceFixture f;
    f.patch[SynthParam::filterMode] = 2;
    f.voice.setPatch (&f.patch, nullptr);
    f.voice.attack (60, 100, false);
    // A marker value shows whether the block was written at all; even a call that should overwrite
    // must leave it alone in this mode.
    for (auto& x : f.out)
        x = 1234;
    f.voice.process (true);
    for (auto x : f.out)
        EXPECT_EQ (x, 1234);
}

TEST (SynthVoiceTest, VoiceEndsAfterItsReleaseAndItsTailDecays)
{
    VoiceFixture f;
    f.voice.attack (60, 100, false);
    f.render (20);
    EXPECT_TRUE (f.voice.isActive());
    f.voice.release (0);
    int blocks = 0;
    // The limit of 5000 blocks turns a voice that never ends into a failed check instead of a
    // hang.
    while (f.voice.isActive() && blocks < 5000)
    {
        f.voice.process (true);
        ++blocks;
    }
    EXPECT_FALSE (f.voice.isActive());
    EXPECT_GE (blocks, (int) f.envelopes.vca1.releaseSteps);
}

TEST (SynthVoiceTest, AttackZeroOpensTheGateSoLevelModulationActsAtOnce)
{
    auto peakOf = [] (int weight)
    {
        VoiceFixture f;
        using namespace SynthParam;
        // With oscillator 1's own level at zero, whatever is heard comes from the modulation
        // alone.
        f.patch[SynthParam::osc1Mix] = 0;
        f.patch[modSource1_1Destination] = 2; // touch -> osc1 level
        f.patch[modSource1_1Weight] = (uint8_t) weight;
        f.voice.setPatch (&f.patch, nullptr);
        f.voice.attack (60, 127, false);
        EXPECT_FLOAT_EQ (f.voice.vca1.gate, 1.0f);
        const auto s = f.render (10);
        // Velocity 127 gives a touch of 127 >> 2 = 31, so weight 100 yields 100 * 31 * 20 *
        // 5.4e-7, about 0.0335.
        EXPECT_NEAR (f.voice.mods[2], weight * 31 * 20 * 5.4e-7f, 1e-6f);
        int peak = 0;
        for (auto x : s)
            peak = std::max (peak, std::abs ((int) x));
        return peak;
    };
    EXPECT_EQ (peakOf (0), 0);
    EXPECT_GT (peakOf (100), 100);
}

TEST (SynthVoiceTest, SamplePlaybackModeWithAnEmptySetKeepsOscillator2)
{
    VoiceFixture f;
    f.patch[SynthParam::synthMode] = 4;
    f.patch[SynthParam::osc2Mix] = 200;
    TestSampleSet empty;
    // The set has a note range but no frames, so the player cannot start and the peak has to come
    // from oscillator 2.
    empty.set.numNoteRanges = 1;
    f.voice.setPatch (&f.patch, &empty.set);
    f.voice.attack (60, 100, false);
    int peak = 0;
    for (auto x : f.render (10))
        peak = std::max (peak, std::abs ((int) x));
    EXPECT_GT (peak, 1000);
    EXPECT_FALSE (f.voice.samplePlayer.isLive());
}

TEST (SynthVoiceTest, SamplePlaybackSoundsInTheFirstBlockAfterTheNoteOn)
{
    VoiceFixture f;
    f.patch[SynthParam::synthMode] = 4;
    TestSampleSet set;
    std::vector<int16_t> frames (4000);
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = (int16_t) (std::sin ((double) i * 0.05) * 20000.0);
    set.setSlot (0, frames, 261.6f);
    f.voice.setPatch (&f.patch, &set.set);
    f.voice.attack (60, 127, false);
    EXPECT_TRUE (f.voice.samplePlayer.isLive());
    EngineSampleSlot slots[4] = { set.slot(), {}, {}, {} };
    // Has to happen between the note-on and the first block, or the player would have no chunk to
    // play in it.
    f.queue.serve (slots);
    f.voice.process (true);
    EXPECT_NE (f.voice.samplePlayer.currentChunk, nullptr);
    int peak = 0;
    // Reads the oscillator's scratch buffer, ahead of mix and filter. The sine gets close to its
    // peak of 20000 within 32 frames, so one block is enough to pass 500.
    for (auto x : f.scratch.osc1Out)
        peak = std::max (peak, std::abs ((int) x));
    EXPECT_GT (peak, 500);
}

TEST (SynthVoiceTest, AHighNoteFoldsTheWaveguideLoopIntoItsRange)
{
    VoiceFixture f;
    f.patch[SynthParam::wgMixBack] = 255;
    f.voice.setPatch (&f.patch, nullptr);
    // Note 127 is about 12544 Hz, a period of only 3.8 samples and far below the shortest loop of
    // 16.
    f.voice.attack (127, 127, false);
    f.render (40);
    // A loop folded into 16..512 samples keeps the voice producing bounded sound.
    EXPECT_GE (f.voice.storedDelay + f.voice.delayCompensation * 16, 1 << 18);
    // The sum has 1 << 14 units per sample: 16 samples are 1 << 18 and 512 are 1 << 23.
    EXPECT_LE (f.voice.storedDelay + f.voice.delayCompensation * 16, 1 << 23);
}
