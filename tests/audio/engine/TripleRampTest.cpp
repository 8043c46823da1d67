#include "audio/engine/TripleRamp.h"

#include <gtest/gtest.h>

TEST (TripleRampTest, RampsRunTheirTimeToTheEndValueAndHold)
{
    int16_t rows[3][32] {};
    TripleRamp r;
    r.rows = rows;
    r.setRamp (0, 100, 100, 40); // constant
    r.setRamp (1, 0, 255, 0);    // time byte 0: two blocks
    r.setRamp (2, 200, 10, 3);   // (3 / 2) x 3 + 2 = 5 blocks, falling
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
    EXPECT_NEAR (rows[0][31], 128 * 128 + 1000, 1); // the offset is reached at the block end
    for (int k = 0; k < 32; ++k)
    {
        EXPECT_GE (rows[1][k], 250 * 128 - 1); // a high value plus a large offset holds at the top
        EXPECT_EQ (rows[2][k], 0);             // clamped at 0
    }
    EXPECT_EQ (rows[1][31], 32767);
}

TEST (TripleRampTest, KeptRowsMatchRowsWrittenEveryBlock)
{
    // Ramps that move, stand, restart on a new patch and take offsets that change and hold:
    // a set that keeps its rows must show the same rows as one that rewrites them.
    struct Step
    {
        int16_t a1, a2, a3;
        bool restart;
    };
    const Step steps[] = { { 0, 0, 0, false },      { 0, 0, 0, false },     { 0, 0, 0, false },
                           { 500, 0, 0, false },    { 500, 0, 0, false },   { 500, 0, -300, false },
                           { 500, 0, -300, false }, { 500, 0, -300, true }, { 0, 0, -300, false },
                           { 0, 32767, 0, false },  { 0, 32767, 0, false }, { 0, 0, 0, false } };
    int16_t written[3][32] {}, kept[3][32] {};
    TripleRamp a, b;
    a.rows = written;
    b.rows = kept;
    b.rowsKept = true;
    for (TripleRamp* r : { &a, &b })
    {
        r->setRamp (0, 100, 100, 40);
        r->setRamp (1, 0, 255, 0);
        r->setRamp (2, 200, 10, 3);
        r->start();
    }
    for (int pass = 0; pass < 3; ++pass)
        for (const Step& s : steps)
        {
            if (s.restart)
                for (TripleRamp* r : { &a, &b })
                {
                    r->setRamp (0, 120 + pass, 120 + pass, 40); // a new patch: another constant value
                    r->start();
                }
            a.process (s.a1, s.a2, s.a3);
            b.process (s.a1, s.a2, s.a3);
            for (int i = 0; i < 3; ++i)
                for (int k = 0; k < 32; ++k)
                    ASSERT_EQ (kept[i][k], written[i][k]) << "row " << i << " sample " << k;
        }
}
