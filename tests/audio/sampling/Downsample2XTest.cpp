/*
 * Checks a 2:1 half-band decimator against its own coefficients: first their shape, then the edges
 * of a constant input, then noise compared with a directly written sum. Output i is centred on
 * input 2i, and input positions outside the buffer count as zero.
 */
#include "audio/sampling/Downsample2X.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <vector>

TEST (Downsample2XTest, HalfBandCoefficientsSumToOne)
{
    Downsample2X d;
    float sum = 0.0f;
    for (int j = 0; j < 32; ++j)
    {
        sum += d.c[j];
        if (j % 2 == 1 && j != 15)
        {
            EXPECT_EQ (d.c[j], 0.0f) << j;
        }
        if (j < 15)
        {
            EXPECT_EQ (d.c[j], d.c[30 - j]) << j;
        }
    }
    EXPECT_NEAR (sum, 1.0f, 1e-6f);
}

TEST (Downsample2XTest, ShortInputsAndTheEdgesOfAConstant)
{
    Downsample2X d;
    std::vector<float> in (64, 1.0f), out (40, -9.0f);
    d.processBuffer (in.data(), 31, out.data());
    EXPECT_EQ (out[0], -9.0f);
    d.processBuffer (in.data(), 32, out.data());
    EXPECT_NE (out[15], -9.0f);
    EXPECT_EQ (out[16], -9.0f);

    d.processBuffer (in.data(), 64, out.data());
    // Only c[15] to c[31] meet input for out[0]. As the coefficients are symmetric around c[15],
    // that sum is (1 + c[15]) / 2, so 0.755 puts c[15] near 0.51; out[1] gains c[14].
    EXPECT_NEAR (out[0], 0.755f, 0.001f);
    EXPECT_NEAR (out[1], 1.080f, 0.001f);
    // At i = 24 the last non-zero tap, j = 30, reads in[63]; c[31] is zero, so the window is still
    // whole.
    for (int i = 8; i < 32 - 7; ++i)
        EXPECT_NEAR (out[i], 1.0f, 1e-5f) << i;
    EXPECT_NEAR (out[31], 1.080f, 0.001f);
}

TEST (Downsample2XTest, EveryOutputIsItsWindowedSumWhateverTheLength)
{
    Downsample2X d;
    juce::Random random (3);
    for (int count : { 32, 33, 47, 48, 63, 64, 100, 1001 })
    {
        SCOPED_TRACE (count);
        std::vector<float> in ((size_t) count), out ((size_t) count / 2 + 1, -9.0f);
        for (auto& x : in)
            x = random.nextFloat() * 2.0f - 1.0f;
        d.processBuffer (in.data(), count, out.data());
        for (int i = 0; i < count / 2; ++i)
        {
            float sum = 0.0f;
            for (int j = 0; j < 32; ++j)
                if (const int k = 2 * i - 15 + j; k >= 0 && k < count)
                    sum += d.c[j] * in[(size_t) k];
            ASSERT_EQ (out[(size_t) i], sum) << i;
        }
        EXPECT_EQ (out[(size_t) count / 2], -9.0f);
    }
}
