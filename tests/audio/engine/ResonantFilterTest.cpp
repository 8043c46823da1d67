#include "audio/engine/ResonantFilter.h"

#include <gtest/gtest.h>

TEST (ResonantFilterTest, CoefficientFormulas)
{
    EXPECT_EQ (ResonantFilter::cutoffCoefficient (0.0f), 8);
    EXPECT_EQ (ResonantFilter::cutoffCoefficient (1.0f), 32763);
    EXPECT_EQ (ResonantFilter::cutoffCoefficient (0.5f), 4102);
    EXPECT_EQ (ResonantFilter::resonanceCoefficient (0.0f), 20000);
    EXPECT_EQ (ResonantFilter::resonanceCoefficient (5.0f), 32600);
    EXPECT_EQ (ResonantFilter::resonanceCoefficient (-5.0f), 0);
}

TEST (ResonantFilterTest, LowPassSettlesOnDcAndRingsWithResonance)
{
    auto run = [] (float resonance, int& lowest, int16_t& last, int16_t& previous) {
        ResonantFilter f;
        f.newCutoff = ResonantFilter::cutoffCoefficient (1.0f);
        f.newResonance = ResonantFilter::resonanceCoefficient (resonance);
        int16_t in[32], out[32];
        for (auto& x : in)
            x = 32767;
        lowest = 32767;
        for (int b = 0; b < 200; ++b)
        {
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
    EXPECT_NEAR (last, previous, 1);
    run (1.0f, lowest, last, previous);
    EXPECT_LT (lowest, 0);   // a resonant filter overshoots and swings back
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
    EXPECT_LE (std::abs (out[31]), 40);

    ResonantFilter a;
    a.newCutoff = ResonantFilter::cutoffCoefficient (1.0f);
    int16_t base[32];
    for (auto& x : base)
        x = 30000;
    for (int b = 0; b < 20; ++b)
    {
        int16_t acc[32];
        std::copy (std::begin (base), std::end (base), acc);
        a.processAdd (in, acc);
        for (int k = 0; k < 32; ++k)
            EXPECT_GE (acc[k], 30000 - 200);
        if (b == 19)
        {
            EXPECT_EQ (acc[31], 32767);
        }
    }
}
