#include "audio/engine/TripleRamp.h"

#include <gtest/gtest.h>

TEST (TripleRampTest, RampsRunTheirTimeToTheEndValueAndHold)
{
    int16_t rows[3][32] {};
    TripleRamp r;
    r.rows = rows;
    r.setRamp (0, 100, 100, 40);   // constant
    r.setRamp (1, 0, 255, 0);      // time byte 0: two blocks
    r.setRamp (2, 200, 10, 3);     // (3 / 2) x 3 + 2 = 5 blocks, falling
    EXPECT_EQ (r.ramps[1].time, 2);
    EXPECT_EQ (r.ramps[2].time, 5);
    r.start();

    r.process (0, 0, 0);
    for (int k = 0; k < 32; ++k)
        EXPECT_EQ (rows[0][k], 12800);
    EXPECT_NEAR (rows[1][31], 255 * 128 / 2, 1);
    EXPECT_LT (rows[1][0], rows[1][31]);
    r.process (0, 0, 0);
    EXPECT_NEAR (rows[1][31], 255 * 128, 1);
    for (int i = 0; i < 3; ++i)
        r.process (0, 0, 0);
    EXPECT_NEAR (rows[2][31], 10 * 128, 1);
    r.process (0, 0, 0);
    for (int k = 0; k < 32; ++k)
    {
        EXPECT_NEAR (rows[1][k], 255 * 128, 1);
        EXPECT_NEAR (rows[2][k], 10 * 128, 1);
    }
}

TEST (TripleRampTest, OffsetsMoveTheRowsAndStayWithinSixteenBits)
{
    int16_t rows[3][32] {};
    TripleRamp r;
    r.rows = rows;
    r.setRamp (0, 128, 128, 10);
    r.setRamp (1, 250, 250, 10);
    r.setRamp (2, 0, 0, 10);
    r.start();
    r.process (1000, 32767, -5000);
    EXPECT_NEAR (rows[0][31], 128 * 128 + 1000, 1);   // the offset is reached at the block end
    for (int k = 0; k < 32; ++k)
    {
        EXPECT_GE (rows[1][k], 250 * 128 - 1);          // a high value plus a large offset holds at the top
        EXPECT_EQ (rows[2][k], 0);                      // clamped at 0
    }
    EXPECT_EQ (rows[1][31], 32767);
}
