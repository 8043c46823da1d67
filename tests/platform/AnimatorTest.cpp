/*
 * These tests drive animation curves, sequences and the animator that advances them, and compare
 * the values reported on each frame. The curve tests pull values straight from an animated value.
 * The others hand a sequence to an animator and collect what its update and completion callbacks
 * record. Frames come from explicit steps, except in the last test, which pumps the message loop
 * so that a real window's display supplies them. Completion arrives one frame after the last
 * value, so the tests count frames exactly.
 */
#include "platform/Animator.h"
#include "platform/AnimationEaseIn.h"
#include "platform/AnimationEaseOut.h"
#include "platform/AnimationParametric.h"
#include "platform/AnimationSpring.h"
#include "support/MessageLoopWait.h"
#include "support/X11TestServer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
/** Runs one value through its frames; returns every reported value. */
std::vector<float> run (float from, float to, std::unique_ptr<AnimationCurve> curve, int maxFrames = 1000)
{
    // The 0.01 is how near a value must come to its target before it is set exactly to it, which
    // is why callers can compare the last value with ==.
    AnimatedValue value (from, to, 0.01f, std::move (curve));
    std::vector<float> values;
    // The frame limit ends the loop for a curve that never arrives. Such a run returns exactly
    // maxFrames values, so a shorter result shows that the curve finished.
    while (! value.isFinished() && (int) values.size() < maxFrames)
        values.push_back (value.advance());
    return values;
}

// The callbacks keep references to seen and completions, so both must outlive the last frame of
// whatever animator takes the sequence.
std::unique_ptr<AnimationSequence> sequenceOf (float from, float to, std::vector<float>& seen, int& completions)
{
    auto s = std::make_unique<AnimationSequence>();
    s->then (std::make_unique<AnimatedValue> (from, to, 0.01f, std::make_unique<AnimationEaseIn> (0.5f)));
    s->onUpdate ([&seen] (int, float v) { seen.push_back (v); });
    s->onCompletion ([&completions] (int) { ++completions; });
    return s;
}
} // namespace

TEST (AnimatorTest, CurvesStartAtTheStartAndSnapToTheEnd)
{
    const auto easeIn = run (0.0f, 100.0f, std::make_unique<AnimationEaseIn> (0.5f));
    ASSERT_GE (easeIn.size(), 3u);
    EXPECT_EQ (easeIn[0], 0.0f);
    EXPECT_EQ (easeIn[1], 50.0f);
    EXPECT_EQ (easeIn[2], 75.0f);
    EXPECT_EQ (easeIn.back(), 100.0f);
    EXPECT_EQ (easeIn.size(), 15u); // 100 / 2^14 < 0.01 <= 100 / 2^13

    const auto easeOut = run (0.0f, 100.0f, std::make_unique<AnimationEaseOut> (1.5f));
    EXPECT_FLOAT_EQ (easeOut[1], 1.0f);
    // The first step covers 1 % of the distance, and each later rate is 1.5 times the one before:
    // 1.5 % of the remaining 99 gives 1 + 1.485 = 2.485.
    EXPECT_FLOAT_EQ (easeOut[2], 1.0f + 99.0f * 0.015f);
    EXPECT_EQ (easeOut.back(), 100.0f);
    // Steps grow until the rate is capped at 95 % of what remains.
    for (size_t i = 2; i + 1 < easeOut.size(); ++i)
    {
        // The last value is left out of the loop because its step snaps to the end, covering all
        // that remains, a rate of 1 that would break the cap.
        const float remaining = 100.0f - easeOut[i - 1];
        const float rate = (easeOut[i] - easeOut[i - 1]) / remaining;
        EXPECT_LE (rate, 0.95f + 1e-4f);
    }

    const auto spring = run (0.0f, 10.0f, std::make_unique<AnimationSpring> (0.3f, 0.2f));
    EXPECT_GT (*std::max_element (spring.begin(), spring.end()), 10.0f) << "a loose spring overshoots";
    EXPECT_EQ (spring.back(), 10.0f);
    EXPECT_LT (spring.size(), 1000u);

    // Four steps make five values, since the start is reported first; each step adds 10 / 4 = 2.5.
    const auto linear = run (10.0f, 20.0f, std::make_unique<AnimationParametric> (AnimationParametric::linear, 4));
    EXPECT_EQ (linear, (std::vector<float> { 10.0f, 12.5f, 15.0f, 17.5f, 20.0f }));

    // With start and target equal, the value is reported once and is then finished.
    const auto flat = run (5.0f, 5.0f, std::make_unique<AnimationEaseOut> (1.5f));
    EXPECT_EQ (flat, (std::vector<float> { 5.0f }));
}

TEST (AnimatorTest, SequencePlaysItsValuesInTurnAndCompletesOnTheFrameAfter)
{
    Animator animator (30);
    animator.setManualFrameStep (true);
    std::vector<std::pair<int, float>> seen;
    std::vector<int> completed;

    auto s = std::make_unique<AnimationSequence>();
    s->then (std::make_unique<AnimatedValue> (0.0f, 1.0f, 0.01f,
                                              std::make_unique<AnimationParametric> (AnimationParametric::linear, 2)))
        .then (std::make_unique<AnimatedValue> (
            1.0f, 0.0f, 0.01f, std::make_unique<AnimationParametric> (AnimationParametric::linear, 1)));
    s->onUpdate ([&] (int id, float v) { seen.push_back ({ id, v }); });
    s->onCompletion ([&] (int id) { completed.push_back (id); });
    const int id = animator.addAnimation (std::move (s));
    EXPECT_FALSE (animator.isFrameTimerRunning()) << "manual stepping never starts the timer";

    for (int i = 0; i < 5; ++i)
        animator.stepFrame();
    // Each value reports its own start, so 1.0 appears twice: as the end of the first value and
    // the start of the second.
    const std::vector<std::pair<int, float>> expected {
        { id, 0.0f }, { id, 0.5f }, { id, 1.0f }, { id, 1.0f }, { id, 0.0f }
    };
    EXPECT_EQ (seen, expected);
    EXPECT_TRUE (completed.empty());
    animator.stepFrame();
    EXPECT_EQ (completed, std::vector<int> { id });
    EXPECT_FALSE (animator.isAnimating());
}

TEST (AnimatorTest, CompletionMayCancelAndStartAnimationsFromWithinAFrame)
{
    Animator animator (30);
    animator.setManualFrameStep (true);
    std::vector<float> first, second, third;
    int firstDone = 0, secondDone = 0, thirdDone = 0;

    // A long-running second sequence that the first one's completion cancels.
    auto a = sequenceOf (0.0f, 0.0f, first, firstDone);
    // This replaces the completion callback set by sequenceOf, so the handler must count firstDone
    // itself.
    a->onCompletion (
        [&] (int)
        {
            ++firstDone;
            // Holding the lock over all three calls keeps another thread that takes it from acting
            // between the cancelling and the adding.
            const juce::ScopedLock sl (animator.getLock());
            animator.cancelAllToEnd();
            animator.removeDone();
            animator.addAnimation (sequenceOf (0.0f, 8.0f, third, thirdDone));
        });
    animator.addAnimation (std::move (a));
    animator.addAnimation (sequenceOf (0.0f, 1000.0f, second, secondDone));

    animator.stepFrame(); // a: 0 (arrived); second: 0
    animator.stepFrame(); // a completes, cancels second to 1000, starts third
    EXPECT_EQ (firstDone, 1);
    EXPECT_EQ (second.back(), 1000.0f);
    EXPECT_EQ (secondDone, 0) << "a cancelled sequence completes on the following frame";
    EXPECT_TRUE (third.empty()) << "a sequence started within a frame begins on the next";

    animator.stepFrame();
    EXPECT_EQ (secondDone, 1);
    EXPECT_EQ (third, std::vector<float> { 0.0f });

    // The distance halves each frame, so the loop ends: 8 / 2^10 is the first below 0.01. The
    // animator stays busy until the completion has run, so thirdDone is already set on leaving.
    while (animator.isAnimating())
        animator.stepFrame();
    EXPECT_EQ (third.back(), 8.0f);
    EXPECT_EQ (thirdDone, 1);
}

TEST (AnimatorTest, DestroyingTheAnimatorDropsRunningSequencesWithoutCompletions)
{
    // The counters are declared outside the inner block so that they are still alive while the
    // animator is destroyed.
    int completions = 0;
    std::vector<float> seen;
    {
        Animator animator (30);
        animator.addAnimation (sequenceOf (0.0f, 100.0f, seen, completions));
        EXPECT_TRUE (animator.isFrameTimerRunning());
        animator.stepFrame();
    }
    EXPECT_EQ (completions, 0);
    EXPECT_EQ (seen.size(), 1u);
}

namespace
{
/** A curve that counts its frames and never arrives. */
struct EndlessCurve : AnimationCurve
{
    float next (float current) override { return current + 1.0f; }
    // The value equals its target of 1 on the second frame, but the test needs at least ten
    // frames, so arrival is never reported.
    bool hasArrived (float, float) const override { return false; }
};
} // namespace

TEST (AnimatorTest, OnAWindowsDisplayFramesItKeepsItsOwnPaceAndRunsOnlyOnScreen)
{
    juce::String error;
    ASSERT_TRUE (X11TestServer::start (error)) << error;
    // Declared before the animator, the window is destroyed after it, so the animator never
    // outlives the component it follows.
    juce::Component window;
    window.setBounds (0, 0, 120, 80);
    Animator animator (30);
    animator.followDisplayOf (window);
    int frames = 0;
    auto sequence = std::make_unique<AnimationSequence>();
    sequence->then (std::make_unique<AnimatedValue> (0.0f, 1.0f, 0.0f, std::make_unique<EndlessCurve>()));
    sequence->onUpdate ([&frames] (int, float) { ++frames; });
    animator.addAnimation (std::move (sequence));
    EXPECT_TRUE (animator.isFrameTimerRunning());
    // At 30 frames a second, 300 ms would give about nine frames, so a count of zero is
    // meaningful.
    MessageLoopWait::pumpFor (300);
    EXPECT_EQ (frames, 0) << "a component on no screen has no display frames";

    window.addToDesktop (0);
    window.setVisible (true);
    // Timing starts once the window is shown; counting the 300 ms off screen would loosen the
    // limit below by about 11 frames.
    const auto start = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE (MessageLoopWait::until ([&] { return frames >= 10; }, 20000)) << "no frames on screen";
    const double seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
    // The display counts its frames faster than 30 a second (60 or 100).
    EXPECT_LE ((double) frames, 30.0 * seconds * 1.25 + 2.0) << "frames at the display's rate, not the animator's";

    animator.cancelAllToEnd();
    // Cancelling leaves the sequence waiting for its completion, so one more frame is needed
    // before the timer can stop.
    animator.stepFrame();
    EXPECT_FALSE (animator.isFrameTimerRunning()) << "frames stop with the last sequence";
    window.removeFromDesktop();
}
