/*
 * Feeds the reverb 300 blocks of noise and 300 of silence, checking the values derived from the
 * patch, the silent start and the stereo tail.
 */
#include "audio/engine/Reverb2.h"

#include "audio/engine/NoiseGenerator.h"

#include <gtest/gtest.h>

TEST (Reverb2Test, SilentUntilTheRingIsFilledThenATailInBothChannels)
{
    Reverb2 r;
    r.setPatch (127, 125);
    EXPECT_EQ (r.time, 354);
    // 3092 * 3092 >> 12 gives 2334.
    EXPECT_EQ (r.damping, ((4092 - 1000) * (4092 - 1000)) >> 12);
    EXPECT_EQ (r.allPasses[0].lengths[0], 113);
    EXPECT_EQ (r.allPasses[0].lengths[1], 151);
    EXPECT_EQ (r.allPasses[1].lengths[0], 117);
    EXPECT_EQ (r.allPasses[1].lengths[1], 143);
    NoiseGenerator noise;
    int16_t in[16], left[16], right[16];
    int64_t early = 0, late = 0;
    bool channelsDiffer = false;
    for (int b = 0; b < 600; ++b)
    {
        noise.generate();
        for (int k = 0; k < 16; ++k)
            in[k] = b < 300 ? noise.noiseBlock[1][k] / 4 : 0;
        r.process (in, noise.noiseBlock[0], left, right);
        // The first 256 blocks, 4096 samples, must be exactly silent although noise is already
        // going in; everything later counts towards the tail.
        for (int k = 0; k < 16; ++k)
        {
            (b < 256 ? early : late) += std::abs ((int) left[k]) + std::abs ((int) right[k]);
            channelsDiffer = channelsDiffer || left[k] != right[k];
        }
    }
    EXPECT_EQ (early, 0);
    EXPECT_GT (late, 100000);
    EXPECT_TRUE (channelsDiffer);
    EXPECT_EQ (r.clearing, 0);
}
