/*
 * Checks the resonant filter's coefficient formulas, its low-pass, high-pass and adding modes, and
 * its batched low-pass against single filters. A caller sets newCutoff and newResonance and then
 * processes blocks of 32 samples; the filter keeps its state and the previous coefficients between
 * blocks, so results depend on everything played before. The behaviour tests therefore run steady
 * inputs for many blocks and judge the settled end, while the batch test compares that carried
 * state as well as the samples.
 */
#include "audio/engine/ResonantFilter.h"
#include "support/KernelComparison.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

TEST (ResonantFilterTest, CoefficientFormulas)
{
    EXPECT_EQ (ResonantFilter::cutoffCoefficient (0.0f), 8);
    EXPECT_EQ (ResonantFilter::cutoffCoefficient (1.0f), 32763);
    // The three cutoff values lie on 8 + 32755 * x * x * x: at 0.5 this is 8 + 4094.4, cut to
    // 4102.
    EXPECT_EQ (ResonantFilter::cutoffCoefficient (0.5f), 4102);
    EXPECT_EQ (ResonantFilter::resonanceCoefficient (0.0f), 20000);
    // Inputs as far out as 5 and -5 must still give coefficients from 0 to 32600.
    EXPECT_EQ (ResonantFilter::resonanceCoefficient (5.0f), 32600);
    EXPECT_EQ (ResonantFilter::resonanceCoefficient (-5.0f), 0);
}

TEST (ResonantFilterTest, LowPassSettlesOnDcAndRingsWithResonance)
{
    // Feeds a new filter a constant full-scale input and reports the lowest sample of the whole
    // run and the final samples of the last two blocks.
    auto run = [] (float resonance, int& lowest, int16_t& last, int16_t& previous)
    {
        ResonantFilter f;
        f.newCutoff = ResonantFilter::cutoffCoefficient (1.0f);
        f.newResonance = ResonantFilter::resonanceCoefficient (resonance);
        int16_t in[32], out[32];
        for (auto& x : in)
            x = 32767;
        lowest = 32767;
        for (int b = 0; b < 200; ++b)
        {
            // Taken before process overwrites out, so after the loop it holds the end of the last
            // block but one.
            previous = out[31];
            f.process (in, out);
            for (auto x : out)
                lowest = std::min (lowest, (int) x);
        }
        last = out[31];
    };
    int lowest;
    int16_t last, previous;
    run (-1.5f, lowest, last, previous);
    EXPECT_GE (lowest, 0);
    EXPECT_GT (last, 10000);
    // Two block ends within 1 of each other show that the output has settled and no longer drifts.
    EXPECT_NEAR (last, previous, 1);
    run (1.0f, lowest, last, previous);
    EXPECT_LT (lowest, 0); // a resonant filter overshoots and swings back
}

TEST (ResonantFilterTest, HighPassRemovesDcAndAddModeAddsWithSaturation)
{
    ResonantFilter f;
    f.newCutoff = ResonantFilter::cutoffCoefficient (0.3f);
    f.newResonance = ResonantFilter::resonanceCoefficient (0.0f);
    int16_t in[32], out[32];
    for (auto& x : in)
        x = 10000;
    for (int b = 0; b < 200; ++b)
        f.processHP (in, out);
    // After 6400 samples of a constant 10000, at most 40 may be left.
    EXPECT_LE (std::abs (out[31]), 40);

    ResonantFilter a;
    a.newCutoff = ResonantFilter::cutoffCoefficient (1.0f);
    int16_t base[32];
    for (auto& x : base)
        x = 30000;
    for (int b = 0; b < 20; ++b)
    {
        int16_t acc[32];
        // acc starts again from 30000 in each block; otherwise the sums would pile up and saturate
        // whatever the filter did.
        std::copy (std::begin (base), std::end (base), acc);
        a.processAdd (in, acc);
        // A sum that wrapped instead of saturating would turn negative, for instance 40000 into
        // -25536, and fail here. The 200 leaves room for a small undershoot.
        for (int k = 0; k < 32; ++k)
            EXPECT_GE (acc[k], 30000 - 200);
        if (b == 19)
        {
            EXPECT_EQ (acc[31], 32767);
        }
    }
}

TEST (ResonantFilterTest, ABatchOfLowPassFiltersGivesEachFilterItsOwnSamplesAndState)
{
    // Filters with their own cutoff and resonance glides, states reached by
    // playing them, and loud inputs (resonant ones reach the feedback limit):
    // a batch of any size must match each filter processed on its own, on
    // the baseline copies and on the AVX2 ones.
    KernelComparison::forEachCopy (
        []
        {
            for (int count : { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16 })
            {
                SCOPED_TRACE (count);
                // A fixed seed for each count makes a failure repeatable.
                uint32_t seed = 12345u + (uint32_t) count;
                auto next = [&seed]
                {
                    seed = seed * 1664525u + 1013904223u;
                    // The low bits of such a generator have short periods, so they are dropped.
                    return seed >> 8;
                };
                std::vector<ResonantFilter> batch ((size_t) count);
                std::vector<std::vector<int16_t>> in ((size_t) count, std::vector<int16_t> (32));
                int16_t out[16][32];
                for (int b = 0; b < 24; ++b)
                {
                    std::vector<ResonantFilter*> filters;
                    std::vector<const int16_t*> inputs;
                    for (int i = 0; i < count; ++i)
                    {
                        ResonantFilter& f = batch[(size_t) i];
                        f.newCutoff = ResonantFilter::cutoffCoefficient ((float) (next() % 1001) / 1000.0f);
                        f.newResonance =
                            ResonantFilter::resonanceCoefficient ((float) (next() % 4001) / 1000.0f - 2.0f);
                        // One filter in three gets a full-scale square wave with a period of 16
                        // samples, and the turn moves on with each block, so every filter meets
                        // both kinds of input.
                        const bool square = (i + b) % 3 == 0;
                        for (int k = 0; k < 32; ++k)
                            in[(size_t) i][(size_t) k] = square ? (int16_t) ((k / 8) % 2 == 0 ? 32767 : -32768)
                                                                : (int16_t) ((int32_t) (next() % 65536) - 32768);
                        filters.push_back (&f);
                        inputs.push_back (in[(size_t) i].data());
                    }
                    // Copied after the new coefficients are set but before the batch runs, so both
                    // sides start from the same state.
                    std::vector<ResonantFilter> alone (batch);
                    ResonantFilter::processLowPassBatch (filters.data(), inputs.data(), out, count);
                    for (int i = 0; i < count; ++i)
                    {
                        int16_t expected[32];
                        alone[(size_t) i].process (inputs[(size_t) i], expected);
                        ASSERT_EQ (std::memcmp (expected, out[i], sizeof (expected)), 0)
                            << "filter " << i << ", block " << b;
                        const ResonantFilter& f = batch[(size_t) i];
                        const ResonantFilter& a = alone[(size_t) i];
                        // Equal samples can hide states that have begun to differ, and a glide
                        // starts from the old coefficients, so these must match too.
                        ASSERT_EQ (f.z, a.z);
                        ASSERT_EQ (f.w, a.w);
                        ASSERT_EQ (f.y, a.y);
                        ASSERT_EQ (f.oldCutoff, a.oldCutoff);
                        ASSERT_EQ (f.oldResonance, a.oldResonance);
                    }
                }
            }
        });
    // Skipping only here keeps the checks that have already run.
    if (! EngineMath::avx2Supported)
        GTEST_SKIP() << KernelComparison::withoutAvx2;
}
