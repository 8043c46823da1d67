/*
 * Steps the spinner by hand through a full turn and checks its wedge, image area and mouse
 * transparency.
 */
#include "ui/framework/LumoWaitingAnimation.h"

#include <gtest/gtest.h>

TEST (LumoWaitingAnimation, TurnsInHundredthsAndRestartsAtExactlyZero)
{
    LumoWaitingAnimation spinner;
    EXPECT_EQ (spinner.getAngle(), 0.0f);
    spinner.tick();
    // One step is a hundredth of a turn, 2 pi / 100.
    EXPECT_NEAR (spinner.getAngle(), 0.0628f, 1e-4f);

    float previous = spinner.getAngle();
    int ticks = 1;
    // Comparing with exact zero works only if the restart assigns zero and drops any remainder;
    // the cap ends the loop otherwise.
    while (spinner.getAngle() != 0.0f && ticks < 1000)
    {
        previous = spinner.getAngle();
        spinner.tick();
        ++ticks;
    }
    EXPECT_EQ (spinner.getAngle(), 0.0f);
    EXPECT_LE (previous, LumoWaitingAnimation::fullTurn);
    EXPECT_GT (previous + LumoWaitingAnimation::angleStep, LumoWaitingAnimation::fullTurn);
    EXPECT_NEAR (ticks, 100, 1);
}

TEST (LumoWaitingAnimation, WedgeGrowsWithProgressAndImageKeepsItsMargin)
{
    LumoWaitingAnimation spinner;
    bool self = true, children = true;
    spinner.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);

    EXPECT_FLOAT_EQ (spinner.getSweep(), 0.1f);
    spinner.setProgress (0.5f);
    // 3.0915928 is half of 2 pi less 0.1.
    EXPECT_FLOAT_EQ (spinner.getSweep(), 0.1f + 3.0915928f);

    EXPECT_EQ (LumoWaitingAnimation::getImageArea (200.0f, 100.0f), juce::Rectangle<float> (0.5f, 0.5f, 199.0f, 99.0f));
    // Taking the margin off zero would give -1, so the width is held at zero.
    EXPECT_EQ (LumoWaitingAnimation::getImageArea (0.0f, 100.0f).getWidth(), 0.0f);
}
