/*
 * Runs the real progress dialog against a controller and a shared runtime tree, often with a
 * worker thread making the calls. Showing writes the progress text and asks the controller for the
 * dialog, and returns a handle; updating only rewrites the text; hiding takes that handle, clears
 * the text and closes that dialog. Calls from a worker take effect later on the message thread, so
 * the tests pump messages until the expected state appears. The last tests build the content
 * directly to check its text, layout and spinner.
 */
#include "ui/framework/ProgressDialog.h"
#include "device/state/LumoDeviceProperties.h"
#include "support/DialogTestSupport.h"
#include "support/LogLineRecorder.h"
#include "support/MessageLoopWait.h"
#include "support/ProgressDialogLog.h"
#include "ui/framework/ProgressDialogContent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

using namespace DialogTestSupport;

namespace
{
/** A controller with the real progress dialog over the home screen, and a
    runtime tree holding the instrument state. Every write of the progress
    text is checked to happen on the message thread. */
struct ProgressFixture : juce::ValueTree::Listener
{
    ProgressFixture()
    {
        prepare (controller);
        controller.registerView (ProgressDialog::BrenvikViewName,
                                 [this] (const juce::ValueTree& p, const juce::ValueTree& a,
                                         const juce::ValueTree& b) -> std::unique_ptr<BrenvikView>
                                 {
                                     ++built;
                                     return std::make_unique<ProgressDialog> (p, a, b);
                                 });
        device.wrapOrCreate (runtimeTree);
        // A ValueTree is a shared handle, so the controller, the device wrapper and the fixture's
        // listener all work on the same data.
        controller.runtimeDeviceTree = runtimeTree;
        runtimeTree.addListener (this);
        controller.navigateHome ("Slider");
    }

    // Members are destroyed in reverse order, so the counter goes before the controller and the
    // trees. Removing the listener first keeps a late write from reaching a fixture that is being
    // taken down.
    ~ProgressFixture() override { runtimeTree.removeListener (this); }

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& id) override
    {
        // ValueTree calls its listeners synchronously on the writing thread, so the current thread
        // here is the one that wrote the text. The counter is atomic because a wrong write would
        // come from a worker.
        if (id == LumoDeviceProperties::ProgressMessagePropertyId &&
            ! juce::MessageManager::getInstance()->isThisTheMessageThread())
            ++writesOffTheMessageThread;
    }

    ProgressDialogContent* content() const
    {
        auto* dialog = dynamic_cast<ProgressDialog*> (controller.getTopView());
        return dialog != nullptr ? dynamic_cast<ProgressDialogContent*> (dialog->getDialogContent()) : nullptr;
    }

    // The placeholder lets a wait compare text before the dialog exists, and makes a timeout's
    // failure message readable.
    juce::String shown() const { return content() != nullptr ? content()->getShownMessage() : "<no dialog>"; }

    /** Pumps and steps the transitions until the condition holds. */
    bool waitFor (const std::function<bool()>& condition)
    {
        // Transitions are advanced before each check, as the dialog cannot finish opening or
        // closing otherwise. The result is false if the condition still fails at the time limit.
        return MessageLoopWait::until (
            [&]
            {
                settle (controller);
                return condition();
            },
            10000);
    }

    juce::ValueTree runtimeTree { "PavonaType" };
    LumoDeviceProperties device { LumoDeviceProperties::LumoDevicePropertiesId };
    ViewController controller;
    int built = 0;
    std::atomic<int> writesOffTheMessageThread { 0 };
};
} // namespace

TEST (ProgressDialog, WorkerShowsChangesAndHidesIt)
{
    ProgressFixture f;
    // The two counters form a handshake: step tells the worker how far it may go, and done tells
    // the test which call has returned.
    std::atomic<int> step { 0 };
    std::atomic<int> done { 0 };

    std::thread worker (
        [&]
        {
            const auto waitStep = [&] (int n)
            {
                while (step.load() < n)
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
            };
            // The handle is kept until the hide call, where it names the dialog to close.
            const auto handle = ProgressDialog::showProgressDialog (
                &f.controller, f.runtimeTree, "Sending Bass to Lumo", NavigateOutProperty::goBackOnce);
            done = 1;
            waitStep (1);
            ProgressDialog::updateProgressMessage (f.runtimeTree, "Sending samples");
            done = 2;
            waitStep (2);
            ProgressDialog::hideProgressDialog (&f.controller, f.runtimeTree, handle);
            done = 3;
        });

    // done alone is not enough, because the call returns before the dialog is on screen. EXPECT is
    // used instead of ASSERT since an early return would destroy a joinable thread, which ends the
    // process, and would leave the worker waiting for its next step.
    EXPECT_TRUE (f.waitFor ([&] { return done == 1 && f.shown() == "Sending Bass to Lumo"; })) << f.shown();
    EXPECT_EQ (topName (f.controller), "Progress Dialog");
    step = 1;
    EXPECT_TRUE (f.waitFor ([&] { return done == 2 && f.shown() == "Sending samples"; })) << f.shown();
    step = 2;
    EXPECT_TRUE (f.waitFor ([&] { return done == 3 && stackNames (f.controller) == juce::StringArray ("Slider"); }))
        << stackNames (f.controller).joinIntoString (",");
    // The worker has made its last call by now if the waits succeeded. If one timed out, step has
    // still been raised to 2, so the join can finish.
    worker.join();

    EXPECT_EQ (f.device.valueTree.getProperty (LumoDeviceProperties::ProgressMessagePropertyId).toString(), "");
    EXPECT_EQ (f.writesOffTheMessageThread.load(), 0);
}

TEST (ProgressDialog, HideRightAfterShowFromAWorkerOpensThenCloses)
{
    ProgressFixture f;
    std::thread worker (
        [&]
        {
            const auto handle = ProgressDialog::showProgressDialog (&f.controller, f.runtimeTree, "Copying",
                                                                    NavigateOutProperty::goBackOnce);
            ProgressDialog::hideProgressDialog (&f.controller, f.runtimeTree, handle);
        });
    // The message thread is blocked here, so neither show nor hide may wait for it or the test
    // would hang. Both requests are then pending before any of them is handled.
    worker.join();

    // A stack of just Slider is also the starting state, so built == 1 is what proves that the
    // dialog was really opened and then closed.
    EXPECT_TRUE (f.waitFor ([&] { return f.built == 1 && stackNames (f.controller) == juce::StringArray ("Slider"); }));
    EXPECT_EQ (f.writesOffTheMessageThread.load(), 0);
}

TEST (ProgressDialog, AWaitForAStepsDialogsHoldsUntilTheyCameAndWentHoweverLateTheyAreShown)
{
    // The walks' wait, on the log lines of the real dialog: a dialog a
    // worker asks for is shown a turn later, and one asked for on a later
    // turn (as the home screen does once a listing has come) is not there
    // yet when the step that brings it has ended.
    using Fixture = ProgressFixture;
    // Atomic because a worker may store the handle while the message thread later reads it to hide
    // the dialog.
    std::atomic<ViewController::ProgressHandle> shown { 0 };
    const auto show = [&shown] (Fixture& f)
    {
        shown = ProgressDialog::showProgressDialog (&f.controller, f.runtimeTree, "Working",
                                                    NavigateOutProperty::goBackOnce);
    };
    const auto hide = [&shown] (Fixture& f)
    { ProgressDialog::hideProgressDialog (&f.controller, f.runtimeTree, shown); };
    const struct
    {
        const char* what;
        // ask requests the dialog without showing it yet, and close makes it go. The late case
        // posts its request with callAsync, so nothing has been asked for when ask returns.
        std::function<void (Fixture&)> ask, close;
    } cases[] = {
        { "a worker asks, the dialog is hidden", [show] (Fixture& f) { std::thread ([&] { show (f); }).join(); },
          hide },
        { "asked for a turn late, the dialog is hidden",
          [show] (Fixture& f) { juce::MessageManager::callAsync ([&f, show] { show (f); }); }, hide },
        // Gone without a transition back: deleted with the views under home.
        { "a worker asks, home comes back", [show] (Fixture& f) { std::thread ([&] { show (f); }).join(); },
          [] (Fixture& f) { f.controller.navigateHome ("Slider"); } },
    };
    for (const auto& c : cases)
    {
        // Declared before the fixture so that it is recording when the controller and dialog start
        // to log, and is still there when they are destroyed.
        LogLineRecorder log;
        Fixture f;
        const ProgressDialogLog dialogs ([&log] (const juce::String& text) { return log.count (text); });
        // Requests counted before the case starts. doneAfter measures from this mark, so earlier
        // dialogs cannot satisfy the wait.
        const int mark = dialogs.asked();

        c.ask (f);
        EXPECT_EQ (topName (f.controller), "Slider") << c.what;
        // The dialog is not up yet, and the wait must not mistake that for one that has already
        // come and gone.
        EXPECT_FALSE (dialogs.doneAfter (mark, 1)) << c.what;
        settle (f.controller);
        ASSERT_EQ (topName (f.controller), "Progress Dialog") << c.what;
        // Being shown is only half of it; the wait also holds while the dialog is open.
        EXPECT_FALSE (dialogs.doneAfter (mark, 1)) << c.what;

        c.close (f);
        settle (f.controller);
        EXPECT_EQ (stackNames (f.controller), juce::StringArray ("Slider")) << c.what;
        EXPECT_TRUE (dialogs.doneAfter (mark, 1)) << c.what << "\n" << log.text();
        // One dialog must not be counted twice, so a step that expects two would still be waiting.
        EXPECT_FALSE (dialogs.doneAfter (mark, 2)) << c.what;
    }
}

TEST (ProgressDialog, HideClosesTheProgressDialogWhereverItIsAndNothingAboveIt)
{
    const struct
    {
        const char* what;
        // Given when the dialog is shown but applied when it is hidden. With dontGoBack the dialog
        // stays on the stack, yet its text is cleared all the same.
        NavigateOutProperty::Id rule;
        // Puts A above the dialog before hiding. The dialog is taken out from beneath it, so
        // Slider and A remain; going back one screen from the top would have removed A instead.
        bool otherOnTop;
        juce::StringArray after;
    } cases[] = {
        { "goBackOnce", NavigateOutProperty::goBackOnce, false, { "Slider" } },
        { "dontGoBack", NavigateOutProperty::dontGoBack, false, { "Slider", "Progress Dialog" } },
        { "another view on top", NavigateOutProperty::goBackOnce, true, { "Slider", "A" } },
    };

    for (const auto& c : cases)
    {
        ProgressFixture f;
        const auto handle = ProgressDialog::showProgressDialog (&f.controller, f.runtimeTree, "Working", c.rule);
        settle (f.controller);
        if (c.otherOnTop)
            open (f.controller, "A");

        ProgressDialog::hideProgressDialog (&f.controller, f.runtimeTree, handle);
        settle (f.controller);
        EXPECT_EQ (stackNames (f.controller), c.after) << c.what;
        EXPECT_EQ (f.device.valueTree.getProperty (LumoDeviceProperties::ProgressMessagePropertyId).toString(), "")
            << c.what;
    }

    // Without a controller only the text is written.
    ProgressFixture f;
    ProgressDialog::showProgressDialog (nullptr, f.runtimeTree, "Quietly", NavigateOutProperty::goBackOnce);
    settle (f.controller);
    EXPECT_EQ (stackNames (f.controller), juce::StringArray ("Slider"));
    EXPECT_EQ (f.device.valueTree.getProperty (LumoDeviceProperties::ProgressMessagePropertyId).toString(), "Quietly");
}

TEST (ProgressDialog, BackRequestsAndClicksNeverCloseIt)
{
    ProgressFixture f;
    ProgressDialog::showProgressDialog (&f.controller, f.runtimeTree, "Working", NavigateOutProperty::goBackOnce);
    settle (f.controller);

    f.controller.goBack (true);
    f.content()->mouseUp (mouseUpAt (*f.content(), 2.0f, 2.0f));
    settle (f.controller);
    EXPECT_EQ (stackNames (f.controller), juce::StringArray ("Slider", "Progress Dialog"));
    // Both start as the opposite of what is expected, so the checks pass only if the call really
    // fills them in.
    bool self = false, children = true;
    f.controller.getTopView()->getInterceptsMouseClicks (self, children);
    // The view takes clicks itself but passes none to its children, so a click on the dialog has
    // no control to reach.
    EXPECT_TRUE (self);
    EXPECT_FALSE (children);
}

TEST (ProgressDialogContent, SpinnerSquareFollowsTheWindowHeight)
{
    const struct
    {
        int w, h;
        // The square is centred and its side depends on the height: 120 at height 300, 130 at both
        // 400 and 665, and 0 at height 0. For 400 x 300 that gives x = (400 - 120) / 2 = 140 and y
        // = (300 - 120) / 2 = 90.
        juce::Rectangle<int> square;
    } cases[] = {
        { 400, 300, { 140, 90, 120, 120 } },
        { 400, 400, { 135, 135, 130, 130 } },
        { 975, 665, { 422, 268, 130, 130 } },
        { 100, 0, { 50, 0, 0, 0 } },
    };

    for (const auto& c : cases)
    {
        ProgressFixture f;
        // Sized before the dialog opens, so its first layout already uses these dimensions.
        f.controller.setSize (c.w, c.h);
        ProgressDialog::showProgressDialog (&f.controller, f.runtimeTree, "Working", NavigateOutProperty::goBackOnce);
        settle (f.controller);
        auto* content = f.content();
        ASSERT_NE (content, nullptr);
        EXPECT_EQ (content->getWaitingAnimation().getBounds(), c.square) << c.w << "x" << c.h;
        // The text starts 5 pixels below the square, for example 90 + 120 + 5 = 215 at height 300,
        // and shares its width.
        EXPECT_EQ (content->getTextArea().getY(), c.square.getBottom() + 5) << c.w << "x" << c.h;
        EXPECT_EQ (content->getTextArea().getWidth(), c.square.getWidth());
    }
}

TEST (ProgressDialogContent, ShowsTheCurrentTextAtOnceAndFollowsChanges)
{
    ProgressFixture f;
    // Set before the content exists, so no change will be announced to it; the constructor has to
    // read the current text itself.
    f.device.setProgressMessage ("Already working");
    BrenvikViewProperties view (ProgressDialog::BrenvikViewName, TransitionProperty::easeBottom, true);
    ProgressDialogContent content (view.valueTree, {}, f.runtimeTree, [] {});
    EXPECT_EQ (content.getShownMessage(), "Already working");
    EXPECT_FALSE (content.getCloseButton().isVisible());

    f.device.setProgressMessage ("First");
    f.device.setProgressMessage ("Second");
    // No messages are pumped between the writes and this check: on the message thread a change is
    // shown at once, and the last one wins.
    EXPECT_EQ (content.getShownMessage(), "Second");
    const auto area = content.getTextArea();
    f.device.setProgressMessage ("Second");
    EXPECT_EQ (content.getTextArea(), area);

    // A click outside runs nothing: the close function was cleared.
    content.closeOnce();
    EXPECT_TRUE (content.isClosed());
}

TEST (ProgressDialogContent, ProgressClimbsAndWrapsToZero)
{
    ProgressFixture f;
    BrenvikViewProperties view (ProgressDialog::BrenvikViewName, TransitionProperty::easeBottom, true);
    ProgressDialogContent content (view.valueTree, {}, f.runtimeTree, [] {});
    EXPECT_FLOAT_EQ (content.getWaitingAnimation().getProgress(), 0.1f);

    content.tick();
    EXPECT_NEAR (content.getProgress(), 0.105f, 1e-6f);

    // Starts at 1 for the tick already made above. The limit of 1000 ends the loop if the progress
    // never returns to zero.
    int ticks = 1;
    while (content.getProgress() > 0.0f && ticks < 1000)
    {
        content.tick();
        ++ticks;
    }
    // From 0.1 in steps of 0.005 it takes 0.9 / 0.005 = 180 ticks to reach 1. The tolerance of one
    // tick allows for rounding in the repeated float additions.
    EXPECT_NEAR (ticks, 180, 1);
    EXPECT_EQ (content.getWaitingAnimation().getProgress(), 0.0f);
    content.tick();
    // After the wrap it climbs from zero, not from the starting value of 0.1.
    EXPECT_NEAR (content.getProgress(), 0.005f, 1e-6f);
}
