/*
 * Gives each vector kernel and its scalar form equal copies of the same random data and compares
 * all they write. The numbers come mainly from draw(), which favours the ends of the range a test
 * allows, so clipping and carries are met often. Kernels that work on buffers alone get fresh data
 * each round. Those that keep state get two equal sets of it, run many blocks on end and have the
 * state compared along with the output, so that an error carried from block to block is found as
 * well.
 */
#include "audio/engine/BlockDelay.h"
#include "audio/engine/DrumTailKernels.h"
#include "audio/engine/EngineMath.h"
#include "audio/engine/MasterLimiter.h"
#include "audio/engine/ReverbAllPass.h"
#include "audio/engine/ReverbGrain.h"
#include "audio/engine/SendDecimator.h"
#include "audio/engine/SynthVoice.h"
#include "audio/engine/SynthVoiceKernels.h"
#include "audio/engine/TripleRamp.h"
#include "support/KernelComparison.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

// The vector loops inside the synth voice, its parameter ramps, the drum
// kit's tails, the master limiter and the effects (send decimation, delay
// line, reverb grains and all-pass chains) against the plain scalar forms
// beside them, on random content, states and parameters with the extremes drawn often, bit
// for bit: the engine's fixed-point arithmetic leaves no room for rounding.

using KernelComparison::forEachCopy;
using KernelComparison::sameBits;

namespace
{
constexpr unsigned seeds[] = { 1u, 7u, 2024u, 31337u, 4000000007u };

std::string seedName (unsigned seed)
{
    return "seed " + std::to_string (seed);
}

/** A value in [lo, hi], one of the edges (or of the extra ones) one time in four. */
int64_t draw (std::mt19937& r, int64_t lo, int64_t hi, std::initializer_list<int64_t> extra = {})
{
    if (r() % 4 == 0)
    {
        // Picks 0 and 1 are the ends and higher ones index the extras: with { 0, -1 } there are
        // four choices, and pick 3 is extra.begin()[1] = -1, so each edge gets one draw in 16.
        // Extras are returned as given, even outside [lo, hi], which the all-pass test uses to add
        // 2^30 to a range of 2^20.
        const size_t pick = r() % (2 + extra.size());
        return pick == 0 ? lo : (pick == 1 ? hi : extra.begin()[pick - 2]);
    }
    // Both ends are included. The C++ standard fixes the generator's stream but not how this
    // distribution maps it, so a seed replays the same data only with the same standard library.
    return std::uniform_int_distribution<int64_t> (lo, hi) (r);
}

/** Full-range words, some blocks all extremes, some with runs of them. */
void fillWords (std::mt19937& r, int16_t* w, int count)
{
    // Drawn once per call: one block in four is all extremes, while in the others about a quarter
    // of the words are one of the ends, 0 or -1.
    const unsigned kind = r() % 4;
    for (int k = 0; k < count; ++k)
        w[k] = kind == 0 ? (int16_t) (r() % 2 == 0 ? INT16_MAX : INT16_MIN)
                         : (int16_t) draw (r, INT16_MIN, INT16_MAX, { 0, -1 });
}

/** Feedback gains as the voice forms them (|fb| <= 65530), with the
        words where splitFeedback()'s carry changes. */
int32_t drawFeedback (std::mt19937& r)
{
    return (int32_t) draw (r, -65530, 65530, { 0, 32767, 32768, -32768, -32769, -1, 1 });
}

using FeedbackKernel = int32_t (*) (int16_t*, int16_t*, int32_t, int32_t) noexcept;

// Lets one loop test kernels of both lengths. A kernel changes the loop and the mix in place and
// returns a sum, and all three are compared with the reference's; only the first n words of the
// 32-word buffers are filled and checked.
struct FeedbackCase
{
    const char* name;
    int n;
    FeedbackKernel vector, reference;
};
} // namespace

TEST (EngineLoopKernelTest, WaveguideFeedbackMatchesItsScalarForm)
{
    using namespace SynthVoiceKernels;
    std::vector<FeedbackCase> cases {
        { "feedBack<16>", 16, feedBack<16>, feedBackReference<16> },
        { "feedBack<32>", 32, feedBack<32>, feedBackReference<32> },
        { "feedBackSilent<16>", 16, feedBackSilent<16>, feedBackSilentReference<16> },
        { "feedBackSilent<32>", 32, feedBackSilent<32>, feedBackSilentReference<32> },
    };
#if LUMO2_ENGINE_AVX2
    // The #if keeps the name out of builds that have no AVX2 copy, and the run-time check keeps
    // its instructions off processors that cannot run them. It is held to the same reference as
    // the baseline silent form of 32.
    if (EngineMath::avx2Supported)
        cases.push_back ({ "feedBackSilentAvx2", 32, feedBackSilentAvx2, feedBackSilentReference<32> });
#endif
    for (auto seed : seeds)
    {
        SCOPED_TRACE (seedName (seed));
        std::mt19937 r (seed);
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            for (int round = 0; round < 200; ++round)
            {
                int16_t loop[32], mix[32], plainLoop[32], plainMix[32];
                fillWords (r, loop, c.n);
                fillWords (r, mix, c.n);
                std::copy (loop, loop + c.n, plainLoop);
                std::copy (mix, mix + c.n, plainMix);
                const int32_t fb = drawFeedback (r);
                const int32_t mixBack = (int32_t) draw (r, 0, 32767, { 32640 });
                SCOPED_TRACE ("fb " + std::to_string (fb) + ", mix back " + std::to_string (mixBack));
                const int32_t sum = c.vector (loop, mix, fb, mixBack);
                ASSERT_EQ (c.reference (plainLoop, plainMix, fb, mixBack), sum);
                ASSERT_TRUE (sameBits (plainLoop, loop, (size_t) c.n)) << "loop";
                ASSERT_TRUE (sameBits (plainMix, mix, (size_t) c.n)) << "mix";
            }
        }
    }
    if (! EngineMath::avx2Supported)
        GTEST_SKIP() << KernelComparison::withoutAvx2;
}

TEST (EngineLoopKernelTest, WaveguideTapsAndEchoMatchTheirScalarForms)
{
    for (auto seed : seeds)
    {
        SCOPED_TRACE (seedName (seed));
        std::mt19937 r (seed);
        for (int round = 0; round < 300; ++round)
        {
            // 32 taps between neighbouring words need 33 of them: the last tap lies between words
            // 31 and 32.
            int16_t line[33];
            fillWords (r, line, 33);
            const int32_t f = (int32_t) draw (r, 0, 16383, { 1, 8192 });
            int32_t taps[32], plainTaps[32];
            SynthVoiceKernels::steadyTaps (line, f, taps);
            SynthVoiceKernels::steadyTapsReference (line, f, plainTaps);
            ASSERT_TRUE (sameBits (plainTaps, taps, 32)) << "taps at fraction " << f;

            // Echo taps lie between two words times 2^16.
            int32_t echo[32];
            // The ends are -32768 * 65536 = -2^31 and 32767 * 65536 = 2147418112, so the cast to
            // 32 bits loses nothing. The extras sit where the upper word changes: 65535 still has
            // an upper word of 0, while -1 and -65536 both have -1.
            for (auto& v : echo)
                v = (int32_t) draw (r, INT16_MIN * 65536LL, INT16_MAX * 65536LL, { 0, -1, 65535, -65536 });
            const int32_t level = (int32_t) draw (r, 0, 32767, { 32640, 1 });
            int16_t mix[32], plainMix[32];
            fillWords (r, mix, 32);
            std::copy (mix, mix + 32, plainMix);
            SynthVoiceKernels::addEcho (echo, level, mix);
            SynthVoiceKernels::addEchoReference (echo, level, plainMix);
            ASSERT_TRUE (sameBits (plainMix, mix, 32)) << "echo at level " << level;
        }
    }
}

// Only an AVX2 form of this kernel is tested here, so the skip comes before any work and not at
// the end.
TEST (EngineLoopKernelTest, RingEchoMatchesItsScalarForm)
{
    if (! EngineMath::avx2Supported)
        GTEST_SKIP() << KernelComparison::withoutAvx2;
#if LUMO2_ENGINE_AVX2
    constexpr int ringSize = SynthVoice::ringSize;
    KernelComparison::forEachSeededRound (
        400,
        [] (std::mt19937& r)
        {
            int16_t ring[ringSize];
            fillWords (r, ring, ringSize);
            // Tap steps within a sample of one per sample over the block (the
            // contiguous loads) and beyond it (the gathers), with their borders.
            const int32_t drift = r() % 2 == 0 ? (int32_t) draw (r, -2113, 2113, { 0, -1, 1 })
                                               : (int32_t) draw (r, -32768, 32767, { -2114, 2114, -2113, 2113 });
            // Positions carry 16 bits of fraction, so 65536 is one whole sample per step, and the
            // drift gives steps from half a sample to just under one and a half. At a drift of
            // 2113 the taps gain 31 * 2113 = 65503 over the block, just short of a whole sample.
            const int32_t step = 65536 + drift;
            const int32_t pp = (int32_t) draw (r, 0, (1 << 25) - 1, { 65535, 65536 }) + step;
            // Whole samples between the first tap and the last, 31 steps later. With pp and step
            // both 65536 this is 32 - 1 = 31.
            const int span = ((pp + 31 * step) >> 16) - (pp >> 16);
            // The block's first pair anywhere that leaves the last one in the
            // ring, the ends drawn often.
            const int first = (int) draw (r, 0, ringSize - 2 - span, { 1, ringSize - 3 - span });
            // Chosen so that the whole part of pp minus offset is first: a whole part of 1 and a
            // first of 5 give -4, and 1 - (-4) = 5. The last pair then starts at first + span and
            // ends at ringSize - 1 at most.
            const int offset = (pp >> 16) - first;
            const int32_t level = (int32_t) draw (r, 0, 32767, { 32640, 1 });
            int16_t mix[32], plainMix[32];
            fillWords (r, mix, 32);
            std::copy (mix, mix + 32, plainMix);
            SynthVoiceKernels::addEchoAvx2 (ring, offset, pp, step, level, mix);
            SynthVoiceKernels::addEchoAvx2Reference (ring, offset, pp, step, level, plainMix);
            ASSERT_TRUE (sameBits (plainMix, mix, 32))
                << "step " << step << ", first pair " << first << ", level " << level;
        });
#endif
}

TEST (EngineLoopKernelTest, SourceMixMatchesItsScalarForm)
{
    using SynthVoiceKernels::SourceLevels;
    for (auto seed : seeds)
    {
        SCOPED_TRACE (seedName (seed));
        std::mt19937 r (seed);
        for (int round = 0; round < 300; ++round)
        {
            int16_t a[32], b[32], noise[32];
            fillWords (r, a, 32);
            fillWords (r, b, 32);
            fillWords (r, noise, 32);
            // Levels in [0, 2^31) whose products with full-scale sources sum
            // within 32 bits: the two oscillators' levels and half the ring's
            // stay below 2^32 at every sample of the glide.
            const int64_t cap1 = draw (r, 0, INT32_MAX), cap2 = draw (r, 0, INT32_MAX);
            // Twice what the oscillators leave free, since the ring counts half. Both caps at
            // INT32_MAX make the bracket negative and the clamp gives 0, a silent ring; both at
            // 2^30 leave more than a level can hold, and the ring gets INT32_MAX.
            const int64_t capRing = std::clamp<int64_t> (2 * ((1LL << 32) - (1LL << 18) - cap1 - cap2), 0, INT32_MAX);
            const int64_t caps[4] = { cap1, cap2, capRing, INT32_MAX };
            int32_t from[4], to[4];
            for (int l = 0; l < 4; ++l)
            {
                from[l] = (int32_t) draw (r, 0, caps[l]);
                to[l] = (int32_t) draw (r, 0, caps[l]);
            }
            const SourceLevels previous { from[0], from[1], from[2], from[3] };
            const SourceLevels step { (to[0] - from[0]) >> 5, (to[1] - from[1]) >> 5, (to[2] - from[2]) >> 5,
                                      (to[3] - from[3]) >> 5 };
            // Neither array is filled beforehand: the kernel must write the mix and not add to it,
            // unlike addEcho above.
            int16_t mix[32], plainMix[32];
            SynthVoiceKernels::mixSources (a, b, noise, previous, step, mix);
            SynthVoiceKernels::mixSourcesReference (a, b, noise, previous, step, plainMix);
            ASSERT_TRUE (sameBits (plainMix, mix, 32)) << "round " << round;
        }
    }
}

TEST (EngineLoopKernelTest, DrumTailsMatchTheirScalarForm)
{
    for (auto seed : seeds)
    {
        SCOPED_TRACE (seedName (seed));
        std::mt19937 r (seed);
        forEachCopy (
            [&r]
            {
                int16_t left = (int16_t) draw (r, INT16_MIN, INT16_MAX),
                        right = (int16_t) draw (r, INT16_MIN, INT16_MAX);
                int16_t plainLeft = left, plainRight = right;
                // Levels within 2^30 either way, so that 31 steps of a ramp fit in 32 bits.
                constexpr int64_t most = 1 << 30;
                int32_t levelL = (int32_t) draw (r, -most, most), levelR = (int32_t) draw (r, -most, most);
                for (int block = 0; block < 200; ++block)
                {
                    int16_t noiseBlock[4][32];
                    for (auto& row : noiseBlock)
                        fillWords (r, row, 32);
                    // The levels ramp to their targets over the block as the kit's do.
                    const int32_t targetL = (int32_t) draw (r, -most, most, { 0, levelL });
                    // The current level is among the extras, which gives a step of 0 and so a
                    // block with the level held.
                    const int32_t targetR = (int32_t) draw (r, -most, most, { 0, levelR });
                    // From -2^30 to 2^30 the difference is 2^31, which needs the 64-bit
                    // subtraction. The step is then 2^26; 31 of them make 2080374784, which fits
                    // in 32 bits, while 32 make 2^31, which does not.
                    const int32_t stepL = (int32_t) (((int64_t) targetL - levelL) >> 5),
                                  stepR = (int32_t) (((int64_t) targetR - levelR) >> 5);
                    int32_t mix[32][2], plainMix[32][2];
                    DrumTailKernels::tails (noiseBlock, left, right, levelL, stepL, levelR, stepR, mix);
                    DrumTailKernels::tailsReference (noiseBlock, plainLeft, plainRight, levelL, stepL, levelR, stepR,
                                                     plainMix);
                    ASSERT_TRUE (sameBits (&plainMix[0][0], &mix[0][0], 64)) << "block " << block;
                    ASSERT_EQ (plainLeft, left) << "block " << block;
                    ASSERT_EQ (plainRight, right) << "block " << block;
                    // Near full scale 32 steps alone leave 32 bits, the sum does not.
                    levelL = (int32_t) (levelL + 32 * (int64_t) stepL);
                    // Goes on from the level the ramp reached, not from the target, since the
                    // shift drops the remainder: from 0 towards 100 the step is 3 and the block
                    // ends at 96.
                    levelR = (int32_t) (levelR + 32 * (int64_t) stepR);
                }
            });
    }
    if (! EngineMath::avx2Supported)
        GTEST_SKIP() << KernelComparison::withoutAvx2;
}

TEST (EngineLoopKernelTest, ReverbAllPassMatchesItsScalarForm)
{
    // Lines of two blocks or more take the wide form; a run of blocks wraps
    // every line several times, its start inside the line at random.
    using AllPass = ReverbAllPass<2>;
    for (auto seed : seeds)
    {
        SCOPED_TRACE (seedName (seed));
        std::mt19937 r (seed);
        for (int round = 0; round < 40; ++round)
        {
            AllPass wide;
            const int16_t lengths[2] = { (int16_t) draw (r, 2 * AllPass::block, AllPass::maxLength),
                                         (int16_t) draw (r, 2 * AllPass::block, AllPass::maxLength) };
            for (int s = 0; s < 2; ++s)
            {
                fillWords (r, wide.lines[s], lengths[s]);
                wide.index[s] = (int16_t) draw (r, 0, lengths[s] - 1);
            }
            wide.setLengths (lengths);
            AllPass plain = wide;
            const int blocks = 1 + (int) (r() % 60);
            SCOPED_TRACE ("lengths " + std::to_string (lengths[0]) + ", " + std::to_string (lengths[1]));
            for (int block = 0; block < blocks; ++block)
            {
                int32_t acc[16], plainAcc[16];
                // Of the extras only 2^30 and -2^30 lie outside the uniform range; 65535 and
                // 65536, like -65536 and -65537, stand on either side of a change in the upper 16
                // bits.
                for (auto& x : acc)
                    x = (int32_t) draw (r, -(1 << 20), 1 << 20, { 1 << 30, -(1 << 30), 65535, 65536, -65536, -65537 });
                std::copy (acc, acc + 16, plainAcc);
                int16_t out[16], plainOut[16];
                wide.process (acc, out);
                plain.processReference (plainAcc, plainOut);
                ASSERT_TRUE (sameBits (plainOut, out, 16)) << "block " << block;
                ASSERT_TRUE (sameBits (plainAcc, acc, 16)) << "block " << block;
                for (int s = 0; s < 2; ++s)
                {
                    ASSERT_EQ (plain.index[s], wide.index[s]) << "line " << s << ", block " << block;
                    // Only the first lengths[s] words are in use, and only those were filled
                    // above.
                    ASSERT_TRUE (sameBits (plain.lines[s], wide.lines[s], (size_t) lengths[s]))
                        << "line " << s << ", block " << block;
                }
            }
        }
    }
}

TEST (EngineLoopKernelTest, RampRowsMatchTheirScalarForm)
{
    // Wrap-around arithmetic: every start and step is valid. The step lanes
    // carry over from row to row, as a ramp's do, and a step is often repeated.
    for (auto seed : seeds)
    {
        SCOPED_TRACE (seedName (seed));
        std::mt19937 r (seed);
        // Kept outside the round loop because the wide form may go by what an earlier row left
        // here, while the reference needs only v and step. Lanes not renewed after a change of
        // step, or spoiled before a repeated one, show up as a wrong row.
        uint32_t stepLanes[4] = {};
        uint32_t step = 1;
        for (int round = 0; round < 500; ++round)
        {
            const uint32_t v = (uint32_t) draw (r, 0, UINT32_MAX, { 1u << 31, (1u << 31) - 1 });
            // Two rows in three draw a new step, the others keep the old one. The extra (uint32_t)
            // - (1 << 26) is 2^32 - 2^26, which in wrap-around arithmetic steps down by 2^26.
            if (r() % 3 != 0)
                step = (uint32_t) draw (r, 0, UINT32_MAX, { 1, 1u << 26, (uint32_t) - (1 << 26) });
            int16_t row[32], plainRow[32];
            TripleRamp::rampRow (stepLanes, v, step, row);
            TripleRamp::rampRowReference (v, step, plainRow);
            ASSERT_TRUE (sameBits (plainRow, row, 32)) << "from " << v << " by " << step;
        }
    }
}

TEST (EngineLoopKernelTest, SendDecimatorMatchesItsScalarForm)
{
    for (auto seed : seeds)
    {
        SCOPED_TRACE (seedName (seed));
        std::mt19937 r (seed);
        SendDecimator wide, plain;
        for (int block = 0; block < 2000; ++block)
        {
            StereoBlock32 send;
            // Chosen per block, so the kept state passes from full-range blocks into quieter ones
            // within 2^24 and back, and what a loud block left behind meets small input.
            const bool loud = r() % 4 == 0;
            for (auto& frame : send)
                for (auto& side : frame)
                    side = (int32_t) (loud ? draw (r, INT32_MIN, INT32_MAX) : draw (r, -(1 << 24), 1 << 24));
            int16_t reverb[16], delay[16], plainReverb[16], plainDelay[16];
            wide.process (send, reverb, delay);
            plain.processReference (send, plainReverb, plainDelay);
            ASSERT_TRUE (sameBits (plainReverb, reverb, 16)) << "reverb lane, block " << block;
            ASSERT_TRUE (sameBits (plainDelay, delay, 16)) << "delay lane, block " << block;
            ASSERT_TRUE (sameBits (plain.smoothing, wide.smoothing, 2)) << "block " << block;
            ASSERT_TRUE (sameBits (plain.previous1, wide.previous1, 2)) << "block " << block;
            ASSERT_TRUE (sameBits (plain.previous2, wide.previous2, 2)) << "block " << block;
        }
    }
}

TEST (EngineLoopKernelTest, DelayBlocksMatchTheirScalarForm)
{
    for (auto seed : seeds)
    {
        SCOPED_TRACE (seedName (seed));
        std::mt19937 r (seed);
        for (int round = 0; round < 2000; ++round)
        {
            int16_t in[16], out[16], saturated[16], plainSaturated[16];
            fillWords (r, in, 16);
            fillWords (r, out, 16);
            // Quiet blocks too, so that every shift from 0 up is met.
            const int quiet = (int) (r() % 12);
            for (int k = 0; k < 16; ++k)
            {
                // One shift for the whole block lowers its peak: by 11, the extremes 32767 and
                // -32768 become 15 and -16.
                in[k] = (int16_t) (in[k] >> quiet);
                out[k] = (int16_t) (out[k] >> quiet);
            }
            const int16_t gain = (int16_t) draw (r, 0, 32767, { 30600, 8192 });
            int8_t mantissas[16], plainMantissas[16];
            // The two start from different values, so if both forms left the shift unwritten the
            // comparison would still fail; equal starting values would hide it.
            uint8_t shift = 0xFF, plainShift = 0xEE;
            const int32_t peak = BlockDelay::encodeBlock (in, out, gain, mantissas, shift);
            ASSERT_EQ (BlockDelay::encodeBlockReference (in, out, gain, plainMantissas, plainShift), peak);
            ASSERT_EQ (plainShift, shift);
            ASSERT_TRUE (sameBits (plainMantissas, mantissas, 16)) << "gain " << gain;

            int32_t filtered[16];
            // Uniform 32-bit values nearly all lie outside the 16-bit range, so the extras bring
            // in its border: 32767 fits in a word, 32768 does not.
            for (auto& x : filtered)
                x = (int32_t) draw (r, INT32_MIN, INT32_MAX, { 32767, 32768, -32768, -32769 });
            BlockDelay::saturateReturn (filtered, saturated);
            BlockDelay::saturateReturnReference (filtered, plainSaturated);
            ASSERT_TRUE (sameBits (plainSaturated, saturated, 16));
        }
    }
}

TEST (EngineLoopKernelTest, ReverbGrainsMatchTheirScalarForm)
{
    // Through hold and crossfade alike, from any position up to where the
    // weights leave 16 bits (past which both take the scalar form).
    for (auto seed : seeds)
    {
        SCOPED_TRACE (seedName (seed));
        std::mt19937 r (seed);
        std::vector<int16_t> ring (4096 + 16);
        for (int round = 0; round < 100; ++round)
        {
            fillWords (r, ring.data(), 4096);
            // Repeats the first 16 words after the end, so a run of 16 starting near the end needs
            // no wrap: from 4095 it covers 4095 to 4110, where 4096 to 4110 hold words 0 to 14.
            std::copy (ring.begin(), ring.begin() + 16, ring.begin() + 4096);
            ReverbGrain wide;
            wide.newOffset = (int16_t) draw (r, 512, 4080);
            wide.oldOffset = (int16_t) draw (r, 512, 4080);
            // 32767 - 15 * 32 = 32287 is the highest position from which a block at the larger
            // step stays within 16 bits: its sixteenth sample stands at 32287 + 480 = 32767.
            wide.position = (int16_t) draw (r, 0, 32767, { 4096, 4095, 32767 - 15 * 32 });
            wide.crossfadeStep = (uint8_t) (r() % 2 == 0 ? 16 : 32);
            wide.holdCountdown = (uint8_t) (r() % 5);
            ReverbGrain plain = wide;
            for (int block = 0; block < 50; ++block)
            {
                const int w = (int) (r() % 4096);
                // Drawn once and handed to both, as are the ring and w; separate draws could let
                // the two states part.
                const uint16_t random = (uint16_t) r();
                int32_t out[16], plainOut[16];
                wide.process (ring.data(), w, out, random);
                plain.processReference (ring.data(), w, plainOut, random);
                ASSERT_TRUE (sameBits (plainOut, out, 16)) << "block " << block;
                ASSERT_EQ (plain.position, wide.position);
                ASSERT_EQ (plain.newOffset, wide.newOffset);
                ASSERT_EQ (plain.holdCountdown, wide.holdCountdown);
            }
        }
    }
}

TEST (EngineLoopKernelTest, MasterLimiterMatchesItsScalarForm)
{
    // The envelope stays within [0, 2^31) as it follows magnitudes; the
    // sides meet the 27-bit clamp and the sum its 32-bit saturation.
    constexpr int32_t edge = 1 << 26;
    for (auto seed : seeds)
    {
        SCOPED_TRACE (seedName (seed));
        std::mt19937 r (seed);
        forEachCopy (
            [&r]
            {
                for (int round = 0; round < 100; ++round)
                {
                    const int16_t threshold = (int16_t) draw (r, 0, 32767, { 1, 819 });
                    int32_t envelope = (int32_t) draw (r, 0, INT32_MAX, { 819LL * 32768 });
                    int32_t plainEnvelope = envelope;
                    SCOPED_TRACE ("threshold " + std::to_string (threshold));
                    for (int block = 0; block < 20; ++block)
                    {
                        StereoBlock32 mix, plainMix;
                        // Half of the blocks span the full 32 bits, a quarter 2^26 and a quarter
                        // 2^20. With a reach of 2^26 the range runs from -2^26 - 1 to 2^26, one
                        // past each end of a signed 27-bit value. The extras put those borders
                        // into the quiet blocks as well.
                        const int64_t reach = r() % 2 == 0 ? INT32_MAX : (r() % 2 == 0 ? edge : (1 << 20));
                        for (auto& frame : mix)
                            for (auto& side : frame)
                                side = (int32_t) draw (r, -reach - 1, reach, { edge, edge - 1, -edge, -edge - 1, 0 });
                        std::memcpy (plainMix, mix, sizeof (mix));
                        // The mix and the envelope are both changed in place, and the envelope
                        // goes on into the next of the 20 blocks while the mix is drawn anew, so
                        // each form needs its own copy of both.
                        MasterLimiter::limitStereo (mix, threshold, envelope);
                        MasterLimiter::limitStereoReference (plainMix, threshold, plainEnvelope);
                        ASSERT_TRUE (sameBits (&plainMix[0][0], &mix[0][0], 64)) << "block " << block;
                        ASSERT_EQ (plainEnvelope, envelope) << "block " << block;
                    }
                }
            });
    }
    if (! EngineMath::avx2Supported)
        GTEST_SKIP() << KernelComparison::withoutAvx2;
}
