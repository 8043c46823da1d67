/*
 * Checks the delay line's length arithmetic, its compressed storage and its timing, feeding
 * BlockDelay 16 samples per process call.
 */
#include "audio/engine/BlockDelay.h"

#include <gtest/gtest.h>

TEST (BlockDelayTest, ReadDistanceFromTimeOrTempoSync)
{
    struct Case
    {
        int time;
        int sync;
        float tempo;
        int distance;
    };
    // Distance and delay add up to 768 blocks: 723 stands for 45 blocks and 580 for 188.
    const Case cases[] = {
        { 0, 0, 120.0f, 723 },  // 45 blocks, the shortest
        { 72, 0, 120.0f, 312 }, // the construction mixer
        { 127, 0, 120.0f, 1 },  // 767 blocks, the longest
        { 0, 3, 120.0f, 580 },  // a quarter of a beat at 120
        { 0, 9, 1.0f, 1 },      // far too long for the line: the longest
        { 0, 1, 0.0f, 1 },      // no tempo
    };
    for (const auto& c : cases)
        EXPECT_EQ (BlockDelay::distanceFor (c.time, c.sync, c.tempo), c.distance) << c.time << " " << c.sync;
}

TEST (BlockDelayTest, BlocksAreStoredInBlockFloatingPoint)
{
    BlockDelay d;
    d.setPatch (0, 30, 255, 0, 0, 120.0f);
    int16_t silent[16] {}, loud[16], out[16];
    d.process (silent, out);
    EXPECT_EQ (d.shifts[0], 0);
    for (auto m : d.mantissas[0])
        EXPECT_EQ (m, 0);
    for (int k = 0; k < 16; ++k)
        loud[k] = (int16_t) (k == 3 ? 32767 : k * 1000);
    d.process (loud, out);
    EXPECT_EQ (d.shifts[1], 8);
    // The peak rounds to (32767 + 128) >> 8 = 128, one more than a signed byte holds, so 127 is
    // expected. Sample 5 has room and becomes 5128 >> 8 = 20.
    EXPECT_EQ (d.mantissas[1][3], 127);
    EXPECT_EQ (d.mantissas[1][5], (5000 + 128) >> 8);
}

TEST (BlockDelayTest, AnImpulseReturnsAfter768MinusLBlocks)
{
    BlockDelay d;
    d.setPatch (0, 0, 255, 0, 0, 120.0f); // L = 723: 45 blocks
    int16_t in[16] {}, out[16];
    // Stays -1 if nothing above 100 comes back within 100 blocks, which fails the check below;
    // otherwise the loop stops after the first block that sounds.
    int firstSound = -1;
    for (int b = 0; b < 100 && firstSound < 0; ++b)
    {
        for (auto& x : in)
            x = b == 0 ? 20000 : 0;
        d.process (in, out);
        for (auto x : out)
            if (std::abs ((int) x) > 100)
                firstSound = b;
    }
    EXPECT_EQ (firstSound, 45);
}
