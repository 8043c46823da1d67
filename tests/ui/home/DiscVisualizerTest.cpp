/*
 * Feeds disc visualizers through the performance's value trees and checks the ripples and discs
 * that result. A bump written to a part's mode is taken up by the rig's update, which sets it back
 * to zero; stepping frames then runs the ripple. Discs are worked out during painting, where
 * onUpdate is called for each one drawn, so the tests wrap that hook to see which pads are drawn
 * and with what geometry.
 */
#include "ui/home/DiscVisualizer.h"
#include "HomeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace HomeTestSupport;

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

// The tree is passed by value, but a ValueTree is a handle to shared data, so the caller's mode is
// changed. The nullptr means that no undo step is recorded.
void setBump (juce::ValueTree mode, float strength)
{
    mode.setProperty ("bump", strength, nullptr);
}
} // namespace

TEST (DiscVisualizer, AFullBumpRunsAFiveFrameRippleAndIsTakenBackToZero)
{
    ContainerRig rig;
    auto& drums = rig.visualizer<DiscVisualizer> (0);
    const auto drumsMode = mode (rig.performance, 0);

    setBump (drumsMode, 1.0f);
    rig.update();
    EXPECT_EQ ((float) drumsMode["bump"], 0.0f);
    ASSERT_EQ (drums.getActiveRipples(), 1);
    EXPECT_TRUE (drums.getRipples()[0].active);

    // The distance from the centre, at 487.5 and 155, to a corner of the area: the ripple ends
    // when it has passed every edge.
    const float end = std::sqrt (487.5f * 487.5f + 155.0f * 155.0f);
    for (int frame = 0; frame <= 5; ++frame)
    {
        rig.step (1);
        // Six steps cover t from 0 to 1. At t = 0.2 the outer edge has covered 0.04 of the way and
        // the inner edge 0.00032, so the ring opens up before the inner edge catches up at t = 1.
        const float t = frame / 5.0f;
        EXPECT_NEAR (drums.getRipples()[0].outerRadius, 50.0f + (end - 50.0f) * t * t, 1.0e-3f) << frame;
        EXPECT_NEAR (drums.getRipples()[0].innerRadius, 50.0f + (end - 50.0f) * std::pow (t, 5.0f), 1.0e-3f) << frame;
    }
    // The ripple still counts as active on the frame that shows its end value; the step after that
    // frees it.
    EXPECT_EQ (drums.getActiveRipples(), 1);
    rig.step (1);
    EXPECT_EQ (drums.getActiveRipples(), 0);
    EXPECT_FALSE (drums.getRipples()[0].active);

    // These rows fit 25 - 20 * strength, cut to a whole number: 0.5 gives 15, and 1/127 gives
    // 24.84 and so 24.
    const std::pair<float, int> frames[] = { { 1.0f, 5 }, { 0.5f, 15 }, { 1.0f / 127.0f, 24 }, { 0.0f, 25 } };
    for (const auto& [strength, expected] : frames)
        EXPECT_EQ (DiscVisualizer::rippleFrames (strength), expected) << strength;
}

TEST (DiscVisualizer, AnEleventhBumpIsDroppedButStillTakenAndOtherPartsShowNoRipple)
{
    ContainerRig rig;
    auto& drums = rig.visualizer<DiscVisualizer> (0);
    const auto drumsMode = mode (rig.performance, 0);
    // No frame is stepped between the bumps, so no ripple ends and the eleventh finds all ten
    // places taken. Its bump must still go back to zero, or it would stay pending.
    for (int i = 0; i < 11; ++i)
    {
        setBump (drumsMode, 0.2f);
        rig.update();
        EXPECT_EQ ((float) drumsMode["bump"], 0.0f) << i;
    }
    EXPECT_EQ (drums.getActiveRipples(), 10);

    auto& chords = rig.visualizer<DiscVisualizer> (2);
    setBump (mode (rig.performance, 2), 1.0f);
    rig.update();
    EXPECT_EQ ((float) mode (rig.performance, 2)["bump"], 0.0f);
    EXPECT_EQ (chords.getActiveRipples(), 0);

    // A visualizer replaced mid-ripple, and then the container, leave no
    // callback behind to reach them.
    rig.container->setModeVisualizer<DiscVisualizer> (0);
    // Thirty steps outlast even the longest ripple of 25 frames, so a callback left over from the
    // old visualizer would have had time to run.
    rig.step (30);
    EXPECT_EQ (rig.visualizer<DiscVisualizer> (0).getActiveRipples(), 0);
    setBump (drumsMode, 1.0f);
    rig.update();
    rig.step (2);
    rig.container.reset();
}

TEST (DiscVisualizer, BassDrawsOnlyItsLatestPadWhileChordsDrawEveryHeldPad)
{
    ContainerRig rig;
    juce::uint32 now = 1000;
    std::vector<int> drawn;
    for (int slot : { 1, 2 })
    {
        auto& v = rig.visualizer<DiscVisualizer> (slot);
        // A clock set by hand makes the order of presses depend on the test alone. It moves on by
        // 10 with each paint, so pads first seen in the same paint share one time.
        v.clock = [&now] { return now; };
        // The capture copies the original hook before the assignment replaces it, so the wrapper
        // can note the pad and still call the original.
        v.onUpdate = [&drawn, original = v.onUpdate] (DiscVisualizer::DiscInfo& info)
        {
            drawn.push_back (info.index);
            original (info);
        };
    }
    auto paintOnce = [&]
    {
        drawn.clear();
        now += 10;
        rig.paint();
        return drawn;
    };
    auto hold = [&] (int slot, int index, float velocity)
    { pad (rig.performance, slot, index).setProperty ("velocity", velocity, nullptr); };

    hold (1, 2, 0.8f);
    EXPECT_EQ (paintOnce(), std::vector<int> ({ 2 }));
    hold (1, 5, 0.8f);
    EXPECT_EQ (paintOnce(), std::vector<int> ({ 5 })); // not pad 2 as well, though it comes first
    hold (1, 5, 0.0f);
    // Pad 2 has been held throughout, so releasing pad 5 brings it back on the very next paint.
    EXPECT_EQ (paintOnce(), std::vector<int> ({ 2 })); // the one still held, at once
    hold (1, 1, 0.5f);
    hold (1, 6, 0.5f);
    EXPECT_EQ (paintOnce(), std::vector<int> ({ 6 })); // pressed together: the higher index
    // A second paint with nothing changed must give the same answer; the tie is not decided anew
    // in favour of the other pad.
    EXPECT_EQ (paintOnce(), std::vector<int> ({ 6 }));
    hold (1, 1, 0.0f);
    hold (1, 6, 0.0f);

    hold (1, 2, 0.0f);
    hold (2, 2, 0.8f);
    hold (2, 5, 0.8f);
    EXPECT_EQ (paintOnce(), std::vector<int> ({ 2, 5 }));
    // Both pads were first seen in the same paint, so the higher index counts as the latest,
    // although this part draws them both.
    EXPECT_EQ (rig.visualizer<DiscVisualizer> (2).getLatestPad(), 5);
}

TEST (DiscVisualizer, DiscsSitAndGrowAsEachPartDrawsThem)
{
    struct Row
    {
        int slot, index;
        float velocity, radiate;
        float angle, distance, radius, gradientLength; // in units of S
    };
    const Row table[] = {
        { 0, 0, 1.0f, 0.0f, pi / 8, 0.5f, 0.25f, 0.25f },                    // drums: half a step turned
        { 0, 2, 0.0001f, 0.0f, 2 * pi / 4 + pi / 8, 1 / 6.f, 0.05f, 0.05f }, // barely touched
        { 2, 0, 1.0f, 1.0f, 0.0f, 0.5f, 0.25f, 0.5f },                       // chords: radiate lengthens
        { 1, 3, 1.0f, 0.0f, 0.0f, 0.0f, 0.5f, 1.0f },                        // bass: centred
        { 3, 1, 1.0f, 0.0f, 0.0f, 0.0f, 1 / 3.f, 2 / 3.f },                  // lead: centred
        { 3, 1, 0.5f, 1.0f, 0.0f, 0.0f, 0.25f, 0.25f },                      // lead: radiate shortens
    };
    for (const auto& row : table)
    {
        ContainerRig rig;
        auto& v = rig.visualizer<DiscVisualizer> (row.slot);
        juce::Point<float> centre;
        // Start values that no row expects, so a hook that is never called makes the row fail.
        float radius = -1.0f, length = -1.0f;
        v.onUpdate = [&, original = v.onUpdate] (DiscVisualizer::DiscInfo& info)
        {
            // Called first, because the original fills in the values that are read below.
            original (info);
            centre = info.centre;
            radius = info.radius;
            length = info.gradient.point1.getDistanceFrom (info.gradient.point2);
        };
        auto p = pad (rig.performance, row.slot, row.index);
        p.setProperty ("velocity", row.velocity, nullptr);
        p.setProperty ("radiate", row.radiate, nullptr);
        rig.paint();

        const float S = 310.0f;
        // Angles run clockwise from the top, and y grows downwards, hence sine for x and minus
        // cosine for y. In the first row the distance is 0.5 * 310 = 155 at pi / 8, which puts the
        // centre near 546.8 and 11.8.
        const juce::Point<float> expected (487.5f + row.distance * S * std::sin (row.angle),
                                           155.0f - row.distance * S * std::cos (row.angle));
        EXPECT_NEAR (centre.x, expected.x, 0.05f) << row.slot << "/" << row.index;
        EXPECT_NEAR (centre.y, expected.y, 0.05f) << row.slot << "/" << row.index;
        EXPECT_NEAR (radius, row.radius * S, 0.05f) << row.slot << "/" << row.index;
        EXPECT_NEAR (length, row.gradientLength * S, 0.05f) << row.slot << "/" << row.index;
    }
}
