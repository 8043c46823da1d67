/*
 * Gives each fast kernel and its reference form the same random input, runs them in step and
 * compares what they write together with the state they keep. Both sides begin from equal buffers
 * or from copies of one object. The noise, effect and reverb objects then live through many blocks
 * without a reset, so an error in kept state can also show in later output. The last test compares
 * two whole engines instead, one per kernel choice, fed the same messages.
 */
#include "audio/engine/AudioEngine.h"
#include "audio/engine/EffectReturn.h"
#include "audio/engine/EngineMath.h"
#include "audio/engine/EnginePatchDefaults.h"
#include "audio/engine/MixPrimitives.h"
#include "audio/engine/MultiWaveOscillator.h"
#include "audio/engine/NoiseGenerator.h"
#include "audio/engine/Reverb2.h"
#include "support/KernelComparison.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <memory>
#include <string>

// Each vector copy of the engine's kernels against its plain scalar form on
// random input: the baseline copies (SSE2) and the AVX2 ones where the
// processor runs them, bit for bit, as the engine's fixed-point arithmetic
// leaves no room for rounding. The engine works in blocks of 32 samples, so
// the random part is the content and the state, not the length.

using KernelComparison::forEachCopy;
using KernelComparison::sameBits;

namespace
{
// Fixed seeds make a failure repeatable. The draws for a seed come from one generator in a fixed
// order, so adding or removing a draw changes what the later rounds see.
constexpr juce::int64 seeds[] = { 1, 2, 3, 1234, 98765 };

std::string seedName (juce::int64 seed)
{
    return "seed " + std::to_string (seed);
}

int16_t anyWord (juce::Random& r)
{
    return (int16_t) (r.nextInt (65536) - 32768);
}

/** Full-range words, with runs of the extremes that saturation meets. */
void fillWords (juce::Random& r, int16_t* w, int count)
{
    // The kind is drawn once per array, so about one array in four holds only the two extremes,
    // the sign chosen word by word. Two such words can sum to 32767 + 32767 = 65534, which a
    // saturating add must bring back to 32767.
    const int kind = r.nextInt (4);
    for (int k = 0; k < count; ++k)
        w[k] = kind == 0 ? (int16_t) (r.nextBool() ? 32767 : -32768) : anyWord (r);
}

void fillMix (juce::Random& r, StereoBlock32& mix)
{
    for (auto& frame : mix)
        for (auto& side : frame)
            side = r.nextInt();
}
} // namespace

TEST (EngineKernelTest, BlockHelpersMatchTheirLoops)
{
    for (auto seed : seeds)
    {
        SCOPED_TRACE (seedName (seed));
        juce::Random r (seed);
        for (int round = 0; round < 50; ++round)
        {
            int16_t in[32], out[32], expected[32];
            fillWords (r, in, 32);
            fillWords (r, out, 32);
            std::copy (out, out + 32, expected);
            EngineMath::addSaturated32 (out, in);
            EngineMath::addSaturated32Reference (expected, in);
            ASSERT_TRUE (sameBits (expected, out, 32)) << "addSaturated32";

            int32_t wide[32];
            // One value in eight is an exact end of the 32-bit range. Of the uniform ones about
            // three in four lie beyond 2^29 either way, which shifted down by 14 is beyond 32768
            // and must clip, so clipped and unclipped lanes both turn up.
            for (auto& x : wide)
                x = r.nextInt (8) == 0 ? (r.nextBool() ? INT32_MAX : INT32_MIN) : r.nextInt();
            EngineMath::shiftSaturate32<14> (wide, out);
            EngineMath::shiftSaturate32Reference<14> (wide, expected);
            ASSERT_TRUE (sameBits (expected, out, 32)) << "shiftSaturate32";
        }
    }
}

TEST (EngineKernelTest, MixPrimitivesMatchTheirLoops)
{
    for (auto seed : seeds)
    {
        SCOPED_TRACE (seedName (seed));
        juce::Random r (seed);
        // r is captured by reference, so a further run of the lambda goes on to new numbers
        // instead of repeating earlier ones. An ASSERT_ that fails returns from the lambda only,
        // not from the test body.
        forEachCopy (
            [&r]
            {
                for (int round = 0; round < 50; ++round)
                {
                    int16_t s[32];
                    fillWords (r, s, 32);
                    const int16_t gains[4] = { anyWord (r), anyWord (r), anyWord (r), anyWord (r) };
                    const int16_t scales[2] = { anyWord (r), (int16_t) r.nextInt (32769) };
                    StereoBlock32 main, send, expectedMain, expectedSend;
                    fillMix (r, main);
                    fillMix (r, send);
                    std::memcpy (expectedMain, main, sizeof (main));
                    std::memcpy (expectedSend, send, sizeof (send));

                    // The mixes are not refilled between the checks of a round: each kernel works
                    // on what the one before it left. The calls on the expected side must
                    // therefore keep the same order and gains, or the later comparisons fail too.
                    mixMono16Channel (main, s, gains[0], gains[1]);
                    mixMono16ChannelReference (expectedMain, s, gains[0], gains[1]);
                    ASSERT_TRUE (sameBits (&expectedMain[0][0], &main[0][0], 64)) << "mixMono16Channel";

                    // The buses' reference is each bus on its own through the
                    // one-channel forms, the scaled one's own loop taken on the
                    // baseline copies.
                    mixMono16Buses (main, gains[0], gains[1], send, gains[2], gains[3], s);
                    mixMono16ChannelReference (expectedMain, s, gains[0], gains[1]);
                    mixMono16ChannelReference (expectedSend, s, gains[2], gains[3]);
                    ASSERT_TRUE (sameBits (&expectedMain[0][0], &main[0][0], 64)) << "mixMono16Buses main";
                    ASSERT_TRUE (sameBits (&expectedSend[0][0], &send[0][0], 64)) << "mixMono16Buses send";

                    scaleAndMixMono16Buses (main, scales[0], gains[0], gains[1], send, scales[1], gains[2], gains[3],
                                            s);
                    {
                        // The inner braces limit the baseline choice to the reference calls. If it
                        // lasted longer, the kernels called after it would run on the baseline
                        // copies too and be compared with themselves.
                        KernelComparison::ScopedChoice baseline (false);
                        scaleAndMixMono16Channel (expectedMain, scales[0], s, gains[0], gains[1]);
                        scaleAndMixMono16Channel (expectedSend, scales[1], s, gains[2], gains[3]);
                    }
                    ASSERT_TRUE (sameBits (&expectedMain[0][0], &main[0][0], 64)) << "scaleAndMixMono16Buses main";
                    ASSERT_TRUE (sameBits (&expectedSend[0][0], &send[0][0], 64)) << "scaleAndMixMono16Buses send";

                    scaleAndMixMono16Channel (main, scales[1], s, gains[2], gains[0]);
                    {
                        KernelComparison::ScopedChoice baseline (false);
                        scaleAndMixMono16Channel (expectedMain, scales[1], s, gains[2], gains[0]);
                    }
                    ASSERT_TRUE (sameBits (&expectedMain[0][0], &main[0][0], 64)) << "scaleAndMixMono16Channel";
                }
            });
    }
    // The skip stands at the end so that the baseline rounds have run by then. A test that has
    // already failed is still reported as failed; otherwise the skip shows that the AVX2 rounds
    // did not take place.
    if (! EngineMath::avx2Supported)
        GTEST_SKIP() << KernelComparison::withoutAvx2;
}

TEST (EngineKernelTest, NoiseRowsMatchTheGeneratorStepByStep)
{
    for (auto seed : seeds)
    {
        SCOPED_TRACE (seedName (seed));
        juce::Random r (seed);
        forEachCopy (
            [&r]
            {
                NoiseGenerator wide, plain;
                // The band filters' states follow values of 30 bits.
                wide.noiseSeed = (uint32_t) r.nextInt();
                for (int32_t* f : { &wide.f1, &wide.g1, &wide.f2, &wide.g2 })
                    *f = r.nextInt (1 << 30) - (1 << 29);
                plain = wide;
                for (int block = 0; block < 40; ++block)
                {
                    wide.generate();
                    plain.generateReference();
                    ASSERT_TRUE (sameBits (&plain.noiseBlock[0][0], &wide.noiseBlock[0][0], 128)) << "block " << block;
                    ASSERT_EQ (wide.noiseSeed, plain.noiseSeed);
                    // Reads four values starting at f1, so it relies on the four filter states
                    // standing next to each other in NoiseGenerator; a member placed between them
                    // would be compared in place of one of them.
                    ASSERT_TRUE (sameBits (&plain.f1, &wide.f1, 4)) << "filter states, block " << block;
                }
            });
    }
    if (! EngineMath::avx2Supported)
        GTEST_SKIP() << KernelComparison::withoutAvx2;
}

TEST (EngineKernelTest, OscillatorShapesAndGainsMatchTheirLoops)
{
    // Wrap-around arithmetic throughout, so full-range rows and states are
    // all valid input; a zero third row takes the synced wave's short loop.
    for (auto seed : seeds)
    {
        SCOPED_TRACE (seedName (seed));
        juce::Random r (seed);
        forEachCopy (
            [&r]
            {
                for (int round = 0; round < 40; ++round)
                {
                    int16_t rows[3][32], plainOut[32], wideOut[32];
                    for (auto& row : rows)
                        fillWords (r, row, 32);
                    // Rounds 0, 4, 8 and so on up to 36 clear the third row, as random words would
                    // practically never give 32 zeros. The short loop is then met when sync is
                    // drawn true as well.
                    if (round % 4 == 0)
                        std::fill (rows[2], rows[2] + 32, (int16_t) 0);
                    // Built inside the lambda because an oscillator fixes its kernel choice as it
                    // is constructed; one built outside would not follow the choice in force for
                    // this run.
                    MultiWaveOscillator wide;
                    wide.phase = r.nextInt();
                    wide.phaseIncrement = r.nextInt();
                    wide.targetIncrement = r.nextInt();
                    wide.integrator = r.nextInt();
                    // Only a pointer is stored, so the copies made below read these same rows, and
                    // the rows have to outlive them.
                    wide.rampRows = rows;
                    MultiWaveOscillator plain = wide;
                    plain.shapesWithAvx2 = false;
                    wide.out = wideOut;
                    plain.out = plainOut;
                    const bool sync = r.nextBool();
                    const int16_t vibrato = anyWord (r);

                    MultiWaveOscillator::Shaped wideBlock, plainBlock;
                    wide.shapeBlock (sync, vibrato, wideBlock);
                    plain.shapeBlock (sync, vibrato, plainBlock);
                    ASSERT_TRUE (sameBits (plainBlock.halfWave, wideBlock.halfWave, 32)) << (sync ? "sync" : "pulse");
                    ASSERT_EQ (wide.phase, plain.phase);
                    ASSERT_EQ (wide.phaseIncrement, plain.phaseIncrement);

                    int32_t gain[32], expected[32];
                    MultiWaveOscillator::gains (wideBlock, gain);
                    MultiWaveOscillator::gainsReference (wideBlock, expected);
                    ASSERT_TRUE (sameBits (expected, gain, 32)) << "gains";

                    // A pair side by side against each oscillator on its own.
                    MultiWaveOscillator second = wide, secondAlone = plain;
                    int16_t secondOut[32], secondAloneOut[32];
                    // A copy also takes over the out pointer of the oscillator it came from, so
                    // each needs a buffer of its own, or the second would overwrite the first
                    // one's output.
                    second.out = secondOut;
                    secondAlone.out = secondAloneOut;
                    // The second oscillator takes the opposite wave kind, so a pair here always
                    // mixes a synced and a pulse wave. Negating a vibrato of -32768 gives 32768,
                    // which the cast turns back into -32768; the lone call below uses the same
                    // expression and gets the same value.
                    MultiWaveOscillator::processPair (wide, sync, vibrato, second, ! sync, (int16_t) -vibrato);
                    sync ? plain.process_saw_tri_sync (vibrato) : plain.process_saw_tri_pulse (vibrato);
                    ! sync ? secondAlone.process_saw_tri_sync ((int16_t) -vibrato)
                           : secondAlone.process_saw_tri_pulse ((int16_t) -vibrato);
                    ASSERT_TRUE (sameBits (plainOut, wideOut, 32)) << "pair, first";
                    ASSERT_TRUE (sameBits (secondAloneOut, secondOut, 32)) << "pair, second";
                    ASSERT_EQ (wide.integrator, plain.integrator);
                    ASSERT_EQ (second.integrator, secondAlone.integrator);
                }
            });
    }
    if (! EngineMath::avx2Supported)
        GTEST_SKIP() << KernelComparison::withoutAvx2;
}

TEST (EngineKernelTest, EffectReturnsMatchTheirLoops)
{
    for (auto seed : seeds)
    {
        SCOPED_TRACE (seedName (seed));
        juce::Random r (seed);
        forEachCopy (
            [&r]
            {
                EffectReturn stereo, mono, plainStereo, plainMono;
                for (int block = 0; block < 60; ++block)
                {
                    int16_t left[16], right[16], m[16];
                    fillWords (r, left, 16);
                    fillWords (r, right, 16);
                    fillWords (r, m, 16);
                    // The gain laws give 0 .. 4080; a gain held over a block takes the short path.
                    const int16_t stereoGain = r.nextInt (3) == 0 ? stereo.previousGain : (int16_t) r.nextInt (4081);
                    // Each return decides by its own draw whether to repeat its gain, so blocks
                    // occur with both gains held, both moving or just one held.
                    const int16_t monoGain = r.nextInt (3) == 0 ? mono.previousGain : (int16_t) r.nextInt (4081);
                    StereoBlock32 mix, expected;
                    fillMix (r, mix);
                    std::memcpy (expected, mix, sizeof (mix));
                    // Even blocks add the two returns one after the other, odd ones both in a
                    // single call. Switching at each block also checks that either route leaves
                    // the state the other needs.
                    if (block % 2 == 0)
                    {
                        stereo.add (mix, left, right, stereoGain);
                        mono.add (mix, m, nullptr, monoGain);
                    }
                    else
                        EffectReturn::addStereoAndMono (mix, stereo, left, right, stereoGain, mono, m, monoGain);
                    plainStereo.addReference (expected, left, right, stereoGain);
                    plainMono.addReference (expected, m, nullptr, monoGain);
                    ASSERT_TRUE (sameBits (&expected[0][0], &mix[0][0], 64)) << "block " << block;
                    ASSERT_EQ (stereo.previousGain, plainStereo.previousGain);
                    ASSERT_TRUE (sameBits (plainStereo.last, stereo.last, 2));
                    ASSERT_TRUE (sameBits (plainMono.last, mono.last, 1));
                }
            });
    }
    if (! EngineMath::avx2Supported)
        GTEST_SKIP() << KernelComparison::withoutAvx2;
}

TEST (EngineKernelTest, ReverbMatchesItsScalarFeedback)
{
    // Past the first pass over the ring, which only fills it.
    constexpr int blocks = Reverb2::ringSize / 16 + 200;
    for (auto seed : seeds)
    {
        SCOPED_TRACE (seedName (seed));
        juce::Random r (seed);
        forEachCopy (
            [&r]
            {
                auto wide = std::make_unique<Reverb2>();
                wide->setPatch (r.nextInt (256), r.nextInt (256));
                // Copied after setPatch and before the first block, so both reverbs have the same
                // patch and the same starting state.
                auto plain = std::make_unique<Reverb2> (*wide);
                for (int block = 0; block < blocks; ++block)
                {
                    int16_t in[16], noise[2], left[16], right[16], plainLeft[16], plainRight[16];
                    fillWords (r, in, 16);
                    fillWords (r, noise, 2);
                    wide->process (in, noise, left, right);
                    plain->processReference (in, noise, plainLeft, plainRight);
                    ASSERT_TRUE (sameBits (plainLeft, left, 16)) << "left, block " << block;
                    ASSERT_TRUE (sameBits (plainRight, right, 16)) << "right, block " << block;
                    ASSERT_EQ (wide->Z, plain->Z) << "block " << block;
                }
                // The ring is compared once, after the last block, and with the 16 words past
                // ringSize included, so both forms must keep these up alike.
                ASSERT_TRUE (sameBits (plain->ring, wide->ring, Reverb2::ringSize + 16));
            });
    }
    if (! EngineMath::avx2Supported)
        GTEST_SKIP() << KernelComparison::withoutAvx2;
}

// Here the skip comes first, unlike in the tests above: without AVX2 there is no second engine to
// compare the baseline one with.
TEST (EngineKernelTest, WholeEngineRendersTheSameOnBothCopies)
{
    // Every voice kind with its wide loops (synth voices side by side, the
    // drum voices, cymbals, shaker and tails, the limiter) on random playing:
    // the AVX2 copies must leave every block as the baseline ones do, whose
    // kernels are plain loops or are held to theirs above.
    if (! EngineMath::avx2Supported)
        GTEST_SKIP() << KernelComparison::withoutAvx2;
    for (auto seed : seeds)
    {
        SCOPED_TRACE (seedName (seed));
        juce::Random r (seed);
        std::unique_ptr<AudioEngine> engines[2];
        SynthPatch patches[3];
        const KitPatch kit = EnginePatchDefaults::defaultKitPatch;
        const MixerPatch mixer = EnginePatchDefaults::defaultMixerParams;
        for (int p = 0; p < 3; ++p)
        {
            patches[p] = p == 2 ? EnginePatchDefaults::cleanSamplePlaybackPatch : EnginePatchDefaults::defaultLeadPatch;
            patches[p][SynthParam::synthMode] = (uint8_t) r.nextInt (6);
        }
        for (int e = 0; e < 2; ++e)
        {
            KernelComparison::ScopedChoice choice (e == 1); // the oscillators keep the choice made as they are built
            engines[e] = std::make_unique<AudioEngine>();
            for (int p = 0; p < 3; ++p)
                engines[e]->setSynthPatch (p, &patches[p], nullptr);
            engines[e]->setDrumPatch (&kit, nullptr);
            engines[e]->setMixPatch (&mixer);
        }
        for (int block = 0; block < 3000; ++block)
        {
            const int events = r.nextInt (6) == 0 ? 1 + r.nextInt (4) : 0;
            uint8_t messages[4][3];
            for (int i = 0; i < events; ++i)
            {
                const int part = r.nextInt (4);
                const uint8_t note =
                    part == 3 ? kit.midiNotes[r.nextInt (KitPatch::numSlots)] : (uint8_t) (24 + r.nextInt (84));
                // Note-ons fill three of the nine places and note-offs two, so notes start more
                // often than they are released and can pile up; the other four kinds have one
                // place each.
                const uint8_t kinds[] = { 0x90, 0x90, 0x90, 0x80, 0x80, 0xB0, 0xE0, 0xD0, 0xA0 };
                const uint8_t kind = kinds[r.nextInt (9)];
                const uint8_t controllers[] = { 1, 2, 4, 11, 64, 71, 74, 91, 93 };
                messages[i][0] = (uint8_t) part;
                // The status byte joins the kind with a channel: a note-on for the drum part is
                // 0x90 | 9 = 0x99, while the other parts draw channel 0 to 2 independently of the
                // part number.
                messages[i][1] = (uint8_t) (kind | (part == 3 ? 9 : r.nextInt (3)));
                messages[i][2] = kind == 0xB0 ? controllers[r.nextInt (9)] : note;
            }
            // One value serves all of a block's messages. When it is 0, a note-on counts as a
            // note-off by MIDI convention.
            const uint8_t value = (uint8_t) r.nextInt (128);
            // Blocks 0 to 1399 are stereo, 1400 to 2099 mono and 2100 to 2999 stereo again, so the
            // render crosses the switch in both directions.
            const bool stereo = (block / 700) % 3 != 2;
            for (int e = 0; e < 2; ++e)
            {
                // Set anew for each engine, as kernels that look the choice up while they run
                // would otherwise use the same copies for both.
                KernelComparison::ScopedChoice choice (e == 1);
                for (int i = 0; i < events; ++i)
                {
                    const uint8_t data[2] = { messages[i][2], value };
                    engines[e]->parse1Message (messages[i][0], messages[i][1], data, 2);
                }
                engines[e]->renderBlock (stereo);
            }
            ASSERT_TRUE (sameBits (engines[0]->output(), engines[1]->output(), stereo ? 64 : 32)) << "block " << block;
        }
    }
}
