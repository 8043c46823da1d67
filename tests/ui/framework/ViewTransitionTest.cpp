/*
 * Steps the animator frame by frame and checks where each transition puts the views. An entry
 * halves the remaining distance on each frame, while an exit starts with 1 % of it and speeds up.
 * The first frame shows the start value, and completion comes one frame after the last value, so
 * reaching the end and counting an end are checked separately. Completing an exit deletes the
 * view, so those tests hold it through a SafePointer. The last test swaps the manual steps for the
 * real timer.
 */
#include "support/FrameworkTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace frameworktest;

namespace
{
struct ViewTransitionTest : ::testing::Test, ControllerFixture
{
    Animator& animator() { return controller.getAnimator(); }
    void step() { animator().stepFrame(); }
};
} // namespace

TEST_F (ViewTransitionTest, SlideInHalvesTheDistanceEachFrameAndCompletesOneFrameAfterArriving)
{
    controller.navigateHome ("A");
    open ("B", TransitionProperty::easeLeft);
    auto* b = view (1);
    EXPECT_TRUE (b->isVisible());
    EXPECT_EQ (b->getBounds(), juce::Rectangle<int> (-width, 0, width, height));

    std::vector<int> xs;
    int framesToEnd = 0;
    // The limit of 100 frames lets the test fail instead of hanging if the completion never comes.
    while (last ("B")->ends == 0 && framesToEnd < 100)
    {
        step();
        ++framesToEnd;
        xs.push_back (b->getX());
        EXPECT_EQ (b->getY(), 0);
        EXPECT_EQ (b->getWidth(), width);
    }

    ASSERT_GE (xs.size(), 4u);
    // The first frame shows the start itself, so the entry at index n is -800 / 2^n.
    EXPECT_EQ (xs[0], -800);
    EXPECT_EQ (xs[1], -400);
    EXPECT_EQ (xs[2], -200);
    // 800 / 2^17 is the first remaining distance below 0.01: 18 value frames,
    // then one frame for the completion.
    EXPECT_EQ (framesToEnd, 19);
    EXPECT_EQ (xs[17], 0);
    EXPECT_EQ (xs[11], 0) << "truncation toward zero reaches 0 once less than 1 px remains";
    EXPECT_EQ (xs[10], 0);
    // At index 9 the position is -800 / 512 = -1.56, cut to -1; at index 10 it is -0.78, cut to 0.
    EXPECT_EQ (xs[9], -1);
    EXPECT_FALSE (animator().isAnimating());
}

TEST_F (ViewTransitionTest, SlideOutAcceleratesFromOnePercentOfTheDistance)
{
    controller.navigateHome ("A");
    open ("B", TransitionProperty::easeRight);
    finishTransitions();
    auto* b = view (1);
    ASSERT_EQ (b->getX(), 0);

    controller.goBack (false);
    std::vector<int> xs;
    juce::Component::SafePointer<BrenvikView> watched (b);
    while (watched != nullptr && xs.size() < 200)
    {
        step();
        // The step may have been the one that deleted the view, so the pointer is tested again
        // before use.
        if (watched != nullptr)
            xs.push_back (watched->getX());
    }

    // 0, then steps of 1 %, 1.5 %, 2.25 % ... of what remains.
    ASSERT_GE (xs.size(), 5u);
    // Step by step: 1 % of 800 is 8; 1.5 % of the remaining 792 is 11.88, giving 19.88; 2.25 % of
    // the remaining 780.12 is 17.55, giving 37.43. Positions are cut to whole pixels.
    EXPECT_EQ (xs[0], 0);
    EXPECT_EQ (xs[1], 8);
    EXPECT_EQ (xs[2], 19); // 19.88
    EXPECT_EQ (xs[3], 37); // 37.43
    EXPECT_EQ (xs.back(), width);
    EXPECT_EQ (stackNames(), juce::StringArray ({ "A" }));
}

TEST_F (ViewTransitionTest, FadeStartsInvisibleAtOpacityZeroAndEndsOpaque)
{
    controller.navigateHome ("A");
    open ("B", TransitionProperty::fade);
    auto* b = view (1);
    // Visible and fully transparent at once: the fade works on the alpha alone and leaves
    // visibility and bounds as they are.
    EXPECT_TRUE (b->isVisible());
    EXPECT_EQ (b->getAlpha(), 0.0f);
    EXPECT_EQ (b->getBounds(), juce::Rectangle<int> (0, 0, width, height));

    step();
    EXPECT_EQ (b->getAlpha(), 0.0f);
    step();
    // JUCE keeps a component's alpha in 8 bits, so 0.5 can be met only to within one step of
    // 1/255.
    EXPECT_NEAR (b->getAlpha(), 0.5f, 1.0f / 255.0f);
    finishTransitions();
    EXPECT_EQ (b->getAlpha(), 1.0f);

    controller.goBack (false);
    step();
    EXPECT_EQ (b->getAlpha(), 1.0f);
    step();
    // Fading out follows the exit curve, so the first change is 1 % of the way from 1 to 0.
    EXPECT_NEAR (b->getAlpha(), 0.99f, 1.0f / 255.0f);
}

TEST_F (ViewTransitionTest, EqualStartAndEndFinishOnTheFirstFrame)
{
    // With a width of 0 the slide starts where it ends. It still takes one frame for the value and
    // a second one for the completion.
    controller.setSize (0, height);
    controller.navigateHome ("A");
    open ("B", TransitionProperty::easeLeft);
    step();
    EXPECT_EQ (last ("B")->ends, 0);
    step();
    EXPECT_EQ (last ("B")->ends, 1);
    EXPECT_FALSE (animator().isAnimating());
}

TEST_F (ViewTransitionTest, BottomSheetBackdropsCrossFadeAndAddUpToEightTenths)
{
    controller.navigateHome ("A");
    open ("Dialog", TransitionProperty::easeBottom, true);
    auto* lower = dialog (1);
    EXPECT_EQ (lower->getBounds(), juce::Rectangle<int> (0, 0, width, height));
    // The dialog fills the controller from the start; its content is what slides up, over a
    // backdrop that fades.
    EXPECT_EQ (lower->content.getY(), height);
    finishTransitions();
    EXPECT_NEAR (lower->backdrop.getAlpha(), 0.8f, 0.5f / 255.0f);

    open ("Dialog2", TransitionProperty::easeBottom, true);
    auto* upper = dialog (2);
    step(); // content at 600
    EXPECT_EQ (upper->content.getY(), 600);
    EXPECT_NEAR (upper->backdrop.getAlpha(), 0.0f, 0.5f / 255.0f);
    EXPECT_NEAR (lower->backdrop.getAlpha(), 0.8f, 0.5f / 255.0f);
    step(); // content at 300
    EXPECT_EQ (upper->content.getY(), 300);
    // Halfway up, at 300 of 600, the upper backdrop has half of 0.8. The lower one gives up the
    // same amount, so the dimming behind both sheets does not add up to more than 0.8.
    EXPECT_NEAR (upper->backdrop.getAlpha(), 0.4f, 0.5f / 255.0f);
    EXPECT_NEAR (lower->backdrop.getAlpha(), 0.4f, 0.5f / 255.0f);
    finishTransitions();
    EXPECT_EQ (upper->content.getY(), 0);
    EXPECT_NEAR (upper->backdrop.getAlpha(), 0.8f, 0.5f / 255.0f);
    EXPECT_NEAR (lower->backdrop.getAlpha(), 0.0f, 0.5f / 255.0f);

    // Leaving reverses it: the upper sheet slides down, the lower backdrop returns.
    juce::Component::SafePointer<TestDialog> watched (upper);
    controller.goBack (false);
    int lastY = 0;
    while (watched != nullptr && animator().isAnimating())
    {
        step();
        if (watched != nullptr)
        {
            EXPECT_GE (watched->content.getY(), lastY);
            lastY = watched->content.getY();
            // Each alpha is rounded to 8 bits by itself, so their sum gets a wider tolerance than
            // a single value.
            EXPECT_NEAR (watched->backdrop.getAlpha() + lower->backdrop.getAlpha(), 0.8f, 1.5f / 255.0f);
        }
    }
    EXPECT_EQ (watched.getComponent(), nullptr);
    // Read on the last frame on which the sheet still existed: it had left the area completely
    // before it was deleted.
    EXPECT_EQ (lastY, height);
    EXPECT_EQ (stackNames(), juce::StringArray ({ "A", "Dialog" }));
    EXPECT_NEAR (lower->backdrop.getAlpha(), 0.8f, 0.5f / 255.0f);
    EXPECT_EQ (controller.getTopView(), lower);
}

TEST_F (ViewTransitionTest, BottomEntryOfAPlainViewMovesTheWholeView)
{
    controller.navigateHome ("A");
    open ("B", TransitionProperty::easeBottom);
    auto* b = view (1);
    EXPECT_EQ (b->getY(), height);
    step();
    step();
    // The first step shows the start at 600 and the second halves it. Here the whole view moves,
    // where a sheet would move its content.
    EXPECT_EQ (b->getY(), 300);
    finishTransitions();
    EXPECT_EQ (b->getY(), 0);
    EXPECT_FALSE (view (0)->isVisible());
}

TEST_F (ViewTransitionTest, ASecondTransitionMovesTheFirstToItsEndAndCompletesItOnTheNextFrame)
{
    controller.navigateHome ("A");
    open ("B", TransitionProperty::easeLeft);
    step();
    step();
    auto* b = view (1);
    ASSERT_EQ (b->getX(), -400);

    std::vector<std::pair<juce::String, int>> events;
    // Runs inside B's completion and notes where C is at that moment, which reveals the order of
    // the two within one frame.
    dynamic_cast<TestView*> (b)->onEnd = [&] { events.push_back ({ "B ends", view (2)->getX() }); };

    open ("C", TransitionProperty::easeRight);
    EXPECT_EQ (b->getX(), 0) << "cancelled to its end at once";
    EXPECT_EQ (last ("B")->ends, 0) << "its completion waits for the next frame";

    step();
    ASSERT_EQ (events.size(), 1u);
    // C is still at its start, so the pending completion runs before the new transition sets its
    // first value.
    EXPECT_EQ (events[0].second, width) << "C had not had its first frame yet";
    EXPECT_FALSE (view (0)->isVisible()) << "B's completion hid A";
    EXPECT_EQ (view (2)->getX(), width);
    step();
    EXPECT_EQ (view (2)->getX(), width / 2);

    finishTransitions();
    EXPECT_EQ (last ("C")->ends, 1);
    EXPECT_FALSE (view (1)->isVisible());
}

TEST_F (ViewTransitionTest, ViewDeletedDuringItsTransitionIsSkipped)
{
    controller.navigateHome ("A");
    open ("B", TransitionProperty::easeLeft);
    step();
    // A home navigation without transition clears the stack at once.
    controller.navigateHome ("C");
    EXPECT_TRUE (last ("B")->deleted);
    finishTransitions();
    EXPECT_EQ (stackNames(), juce::StringArray ({ "C" }));
    // B's transition was still under way when B was deleted. The frames that follow must pass over
    // it without calling its completion.
    EXPECT_EQ (last ("B")->ends, 0);
}

TEST_F (ViewTransitionTest, FramesRunOnTheTimerAtThirtyPerSecond)
{
    // Hands the frames to the real timer, so this test has to run the message loop instead of
    // calling step.
    controller.getAnimator().setManualFrameStep (false);
    controller.navigateHome ("A");
    const auto started = juce::Time::getMillisecondCounterHiRes();
    open ("B", TransitionProperty::easeLeft);
    EXPECT_TRUE (controller.getAnimator().isFrameTimerRunning());
    ASSERT_TRUE (pumpUntil ([&] { return last ("B")->ends == 1; }, 10000));
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - started;
    // 19 frames at 30 per second take at least about 0.6 s on any machine.
    EXPECT_GT (elapsed, 500.0);
    // The timer has to stop once nothing is left to animate.
    EXPECT_TRUE (pumpUntil ([&] { return ! controller.getAnimator().isFrameTimerRunning(); }));
}
