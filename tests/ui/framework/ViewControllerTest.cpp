/*
 * Drives a view controller through navigating, going back and closing, and compares the names left
 * on its stack with the starts, ends and deletion noted in each test view's record. Transitions
 * move when finishTransitions or a frame step runs them, so checks made before that call see the
 * state in mid-transition. Closing a view or a progress dialog is carried out later by the message
 * loop, so those tests first pump the loop and then finish the transitions. Tests with a table of
 * cases build a separate fixture for each row.
 */
#include "support/FrameworkTestSupport.h"
#include "support/MessageLoopWait.h"

#include <gtest/gtest.h>

#include <thread>

using namespace frameworktest;

namespace
{
// Deriving from ControllerFixture lets test bodies use its controller and helpers unqualified. The
// fixture does not depend on gtest's base class, so the table tests can also create one as a plain
// local object.
struct ViewControllerTest : ::testing::Test, ControllerFixture
{
    Animator& animator() { return controller.getAnimator(); }
};
} // namespace

TEST_F (ViewControllerTest, OpaqueViewHidesTheViewBelowOnlyOnceItsTransitionEnds)
{
    controller.navigateHome ("A");
    ASSERT_EQ (stackNames(), juce::StringArray ({ "A" }));

    open ("B", TransitionProperty::easeLeft);
    EXPECT_EQ (stackNames(), juce::StringArray ({ "A", "B" }));
    EXPECT_TRUE (view (0)->isVisible()) << "the view below stays visible while the new one slides in";
    // starts is counted as soon as the view is opened, while ends stays 0 until the slide
    // completes. The gap between the two is what keeps A visible.
    EXPECT_EQ (last ("B")->starts, 1);
    EXPECT_EQ (last ("B")->ends, 0);

    finishTransitions();
    EXPECT_FALSE (view (0)->isVisible());
    EXPECT_TRUE (view (1)->isVisible());
    EXPECT_EQ (last ("B")->ends, 1);
    EXPECT_EQ (stackNames(), juce::StringArray ({ "A", "B" }));

    // Going back shows the view below before the top one starts to leave.
    controller.goBack (false);
    EXPECT_TRUE (view (0)->isVisible());
    // B keeps its place on the stack while it slides out; the end of the transition removes it.
    EXPECT_EQ (stackNames(), juce::StringArray ({ "A", "B" }));
    finishTransitions();
    EXPECT_EQ (stackNames(), juce::StringArray ({ "A" }));
    // The record is shared between the view and the fixture, so it can still be read once the view
    // has been destroyed.
    EXPECT_TRUE (last ("B")->deleted);
    EXPECT_TRUE (view (0)->isVisible());
    EXPECT_EQ (controller.getNumChildComponents(), 1);
}

TEST_F (ViewControllerTest, TransparentViewLeavesTheViewBelowVisible)
{
    controller.navigateHome ("A");
    open ("Dialog", TransitionProperty::easeBottom, true);
    finishTransitions();
    EXPECT_EQ (stackNames(), juce::StringArray ({ "A", "Dialog" }));
    // Transitions are finished here, so A is visible because of the transparent flag passed to
    // open and not because a slide is still running.
    EXPECT_TRUE (view (0)->isVisible());
}

TEST_F (ViewControllerTest, HomeAndLockedViewsBecomeTheOnlyViewOnTheStack)
{
    struct Case
    {
        const char* name;
        std::function<void (ControllerFixture&)> navigate;
        const char* survivor;
    };
    // Three routes to the same result: a home navigation, a view that refuses to go back, and a
    // plain navigateTo whose properties carry the home flag. Each starts from A, B, C and must
    // leave its survivor alone on the stack.
    const Case cases[] = {
        { "navigateHome", [] (ControllerFixture& f) { f.controller.navigateHome ("D"); }, "D" },
        { "view that cannot go back", [] (ControllerFixture& f) { f.open ("Locked", TransitionProperty::easeLeft); },
          "Locked" },
        { "home flag with a slide",
          [] (ControllerFixture& f)
          {
              // Sets the flag in the property tree itself, so the case goes through navigateTo and
              // not through navigateHome.
              BrenvikViewProperties p ("D");
              p.setValue (true, BrenvikViewProperties::HomePropertyId, true);
              f.controller.navigateTo (p.valueTree);
          },
          "D" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh controller and fresh records for each row; otherwise last would also see views
        // left over from the row before.
        ControllerFixture f;
        f.controller.navigateHome ("A");
        f.open ("B", TransitionProperty::easeRight);
        f.open ("C", TransitionProperty::fade);
        f.finishTransitions();
        ASSERT_EQ (f.stackNames().size(), 3);

        c.navigate (f);
        f.finishTransitions();

        EXPECT_EQ (f.stackNames(), juce::StringArray ({ c.survivor }));
        // The views below must be destroyed and not merely hidden, since nothing can go back to
        // them any more.
        EXPECT_TRUE (f.last ("A")->deleted && f.last ("B")->deleted && f.last ("C")->deleted);
        // One start and one end show that the survivor gets its callbacks once, whether or not its
        // arrival was animated.
        EXPECT_EQ (f.last (c.survivor)->starts, 1);
        EXPECT_EQ (f.last (c.survivor)->ends, 1);
        EXPECT_TRUE (f.view (0)->isVisible());
        EXPECT_EQ (f.view (0)->getBounds(), juce::Rectangle<int> (0, 0, width, height));
        EXPECT_EQ (f.controller.getNumChildComponents(), 1);
    }
}

TEST_F (ViewControllerTest, RefusedGoBackChangesNothingAndLogsNothing)
{
    struct IgnoringView : TestView
    {
        using TestView::TestView;
        // Consulted for goBack (true), the platform's request. goBack (false), a request from
        // code, goes through regardless, as the last part of the test shows.
        bool shouldIgnoreGoBackInputEvent() override { return true; }
    };
    controller.registerView (
        "Ignoring", [] (auto& p, auto& pt, auto& rt)
        { return std::make_unique<IgnoringView> (p, pt, rt, std::make_shared<ViewRecord>(), true); });

    // Recording starts before the first refusal, so the zero count further down covers all four
    // refused calls.
    LogLineRecorder log;

    // One view: nothing to go back to.
    controller.navigateHome ("A");
    controller.goBack (false);
    EXPECT_EQ (stackNames(), juce::StringArray ({ "A" }));

    // A view that cannot go back refuses while it is still sliding in over A.
    open ("Locked", TransitionProperty::easeLeft);
    controller.goBack (false);
    controller.goBack (true);
    // A is still listed because a view that cannot go back clears the stack below it when its
    // transition ends, not when it opens. Until then there is a view to return to, so the refusal
    // has to come from Locked itself.
    EXPECT_EQ (stackNames(), juce::StringArray ({ "A", "Locked" }));
    EXPECT_FALSE (last ("Locked")->deleted);
    finishTransitions();
    EXPECT_EQ (stackNames(), juce::StringArray ({ "Locked" }));

    // A view that ignores input refuses the platform's back request only.
    open ("Ignoring", TransitionProperty::easeLeft);
    finishTransitions();
    controller.goBack (true);
    finishTransitions();
    EXPECT_EQ (stackNames(), juce::StringArray ({ "Locked", "Ignoring" }));
    EXPECT_EQ (log.count ("going back from"), 0);

    // The same view on the same stack, now asked from code: it leaves, and the log gets its first
    // line about going back.
    controller.goBack (false);
    finishTransitions();
    EXPECT_EQ (stackNames(), juce::StringArray ({ "Locked" }));
    EXPECT_EQ (log.count ("going back from Ignoring"), 1);
}

TEST_F (ViewControllerTest, UnknownViewNameIsLoggedAndLeavesTheStackAlone)
{
    // Done before the recorder is created, so the log holds what the two failed navigations write.
    controller.navigateHome ("A");
    LogLineRecorder log;

    open ("Nowhere", TransitionProperty::easeLeft);
    controller.navigateHome ("Nowhere either");

    EXPECT_EQ (stackNames(), juce::StringArray ({ "A" }));
    EXPECT_FALSE (controller.isViewRegistered ("Nowhere"));
    // An unknown name must be rejected before anything is built or animated: no transition is
    // started and A stays the sole child component.
    EXPECT_FALSE (controller.getAnimator().isAnimating());
    EXPECT_EQ (controller.getNumChildComponents(), 1);
    // The closing quote directly after Nowhere keeps the line for "Nowhere either" out of this
    // count, so the result is 1 and not 2.
    EXPECT_EQ (log.count ("(ViewController.cpp) -> ERROR --- no view registered under the name \"Nowhere\""), 1);
}

TEST_F (ViewControllerTest, NavigationIsLoggedAndALaterFactoryReplacesAnEarlierOne)
{
    LogLineRecorder log;
    controller.navigateHome ("A");
    open ("B", TransitionProperty::noTransition);
    controller.goBack (false);
    EXPECT_EQ (log.count ("(ViewController.cpp) -> navigating to A"), 1);
    EXPECT_EQ (log.count ("(ViewController.cpp) -> going back from B"), 1);

    bool secondKindBuilt = false;
    controller.registerView ("B",
                             [&] (auto& p, auto& pt, auto& rt)
                             {
                                 secondKindBuilt = true;
                                 return std::make_unique<TestView> (p, pt, rt, std::make_shared<ViewRecord>(), true);
                             });
    // The replacement factory gives its view a record of its own and does not add it to records.
    // An unchanged count therefore shows that the earlier factory was not called as well.
    const auto earlierBuilds = records["B"].size();
    open ("B", TransitionProperty::noTransition);
    EXPECT_TRUE (secondKindBuilt);
    EXPECT_EQ (records["B"].size(), earlierBuilds);
}

TEST_F (ViewControllerTest, ViewNavigatesThroughItsEnclosingController)
{
    // A ValueTree is a handle to shared data, so keeping the factory's argument here lets the test
    // inspect the very properties the controller passed on.
    juce::ValueTree received;
    controller.registerView ("Hardware Settings",
                             [&] (auto& p, auto& pt, auto& rt)
                             {
                                 received = p;
                                 return std::make_unique<TestView> (p, pt, rt, std::make_shared<ViewRecord>(), true);
                             });

    controller.navigateHome ("A");
    // The call is made on the view, which has to find its controller through the components that
    // enclose it.
    view (0)->navigateTo ("Hardware Settings", TransitionProperty::easeBottom);

    ASSERT_TRUE (received.isValid());
    const BrenvikViewProperties p (received);
    EXPECT_EQ (p.getViewName(), "Hardware Settings");
    EXPECT_EQ (received["Transition"].toString(), "easeBottom");
    // The caller named no rule for leaving, so goBackOnce is what a view gets by default. Both ids
    // are stored in the tree as text.
    EXPECT_EQ (received["NavigateOut"].toString(), "goBackOnce");
    EXPECT_FALSE (p.isTransparent());
    EXPECT_FALSE (p.isHome());
    EXPECT_EQ (stackNames(), juce::StringArray ({ "A", "Hardware Settings" }));

    // The same view object knows no controller once it is detached.
    TestView orphan (BrenvikViewProperties ("Orphan").valueTree, {}, {}, std::make_shared<ViewRecord>(), true);
    LogLineRecorder log;
    // orphan was built directly and was never added to a controller. With no controller to pass
    // the request to, the call logs a line and returns.
    orphan.navigateTo ("B", TransitionProperty::easeLeft, true);
    EXPECT_EQ (log.count ("is not inside a view controller"), 1);
}

TEST_F (ViewControllerTest, ProgressDialogClosesByItsNavigateOutRule)
{
    struct Case
    {
        const char* name;
        juce::StringArray stackBefore;
        NavigateOutProperty::Id rule;
        juce::StringArray stackAfter;
    };
    // goBackTwice takes the dialog and the view below it: A, B, Progress Dialog becomes A. Over A
    // alone it takes just the dialog, because the last view has to stay. dontGoBack leaves the
    // dialog where it is.
    const Case cases[] = {
        { "once", { "A", "B" }, NavigateOutProperty::goBackOnce, { "A", "B" } },
        { "twice over three", { "A", "B" }, NavigateOutProperty::goBackTwice, { "A" } },
        { "twice over two", { "A" }, NavigateOutProperty::goBackTwice, { "A" } },
        { "stay", { "A", "B" }, NavigateOutProperty::dontGoBack, { "A", "B", "Progress Dialog" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ControllerFixture f;
        f.controller.navigateHome (c.stackBefore[0]);
        for (int i = 1; i < c.stackBefore.size(); ++i)
            f.open (c.stackBefore[i], TransitionProperty::easeLeft);
        f.finishTransitions();

        // Both requests come from a worker thread and run on the message thread.
        ViewController::ProgressHandle handle = 0;
        // The join holds up the message thread, so showProgressDialog must return its handle
        // without waiting for that thread, or both would hang. Joining also makes it sound to read
        // handle afterwards.
        std::thread ([&] { handle = f.controller.showProgressDialog ("Progress Dialog", c.rule); }).join();
        ASSERT_TRUE (pumpUntil ([&] { return f.stackNames().contains ("Progress Dialog"); }));
        f.finishTransitions();
        // Checked after the transitions have ended, when an opaque dialog would have hidden the
        // view below it.
        EXPECT_TRUE (f.view (f.stackNames().size() - 2)->isVisible()) << "the progress dialog is transparent";
        EXPECT_EQ (f.view (f.stackNames().size() - 1)->viewProperties.getNavigateOut(), c.rule);

        std::thread ([&] { f.controller.hideProgressDialog (handle); }).join();
        bool ran = false;
        // A marker queued behind the hide request: once it has run, the request has been handled.
        // Waiting for a change of the stack would not do, since the dontGoBack row changes
        // nothing.
        juce::MessageManager::callAsync ([&] { ran = true; });
        ASSERT_TRUE (pumpUntil ([&] { return ran; }));
        f.finishTransitions();
        EXPECT_EQ (f.stackNames(), c.stackAfter);
    }

    // Another dialog on top, one the progress dialog did not open: it stays,
    // and the progress dialog leaves from under it, taking its own opener.
    controller.navigateHome ("A");
    open ("B", TransitionProperty::easeLeft);
    // Called on the message thread this time, so the dialog is on the stack when the call returns
    // and the next view lands above it.
    const auto progress = controller.showProgressDialog ("Progress Dialog", NavigateOutProperty::goBackTwice);
    open ("Dialog", TransitionProperty::easeBottom, true);
    finishTransitions();
    controller.hideProgressDialog (progress);
    EXPECT_EQ (stackNames(), juce::StringArray ({ "A", "B", "Progress Dialog", "Dialog" }))
        << "not from inside the call";
    // Four views become two when Progress Dialog and B go. The wait ends before finishTransitions
    // is called, so views covered by another one leave without needing a slide.
    ASSERT_TRUE (pumpUntil ([&] { return stackNames().size() == 2; }));
    finishTransitions();
    EXPECT_EQ (stackNames(), juce::StringArray ({ "A", "Dialog" }));
    EXPECT_TRUE (view (0)->isVisible()) << "the dialog left on top is transparent";
}

TEST_F (ViewControllerTest, AClosingViewTakesWhatItOpenedAboveItselfAndNoOtherView)
{
    struct Case
    {
        const char* what;
        NavigateOutProperty::Id rule;
        bool openedByTheClosing; // the top dialog was opened by the one that closes
        juce::StringArray after;
    };
    // The stack before closing is A, B, Dialog, Dialog2, and Dialog is the one that closes. Once
    // removes Dialog and twice removes B too. Dialog2 goes along if Dialog opened it: once gives
    // A, B in the first row but A, B, Dialog2 in the third.
    const Case cases[] = {
        { "once, its own dialog above", NavigateOutProperty::goBackOnce, true, { "A", "B" } },
        { "twice, its own dialog above", NavigateOutProperty::goBackTwice, true, { "A" } },
        { "once, another's dialog above", NavigateOutProperty::goBackOnce, false, { "A", "B", "Dialog2" } },
        { "twice, another's dialog above", NavigateOutProperty::goBackTwice, false, { "A", "Dialog2" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ControllerFixture f;
        f.controller.navigateHome ("A");
        f.open ("B", TransitionProperty::easeLeft);
        f.open ("Dialog", TransitionProperty::easeBottom, false);
        f.finishTransitions();
        auto* closing = f.view (2);
        // The second argument names the opener. With nullptr the new view belongs to no other
        // view, even though it lies directly above Dialog.
        f.controller.navigateTo (BrenvikViewProperties ("Dialog2", TransitionProperty::easeBottom, false).valueTree,
                                 c.openedByTheClosing ? closing : nullptr);
        f.finishTransitions();
        // Dialog2 is opaque and has hidden Dialog, so the close below acts on a view that is
        // neither on top nor visible.
        EXPECT_FALSE (closing->isVisible());

        f.controller.closeView (closing, c.rule);
        f.controller.closeView (closing, c.rule); // a second request closes nothing more
        EXPECT_EQ (f.stackNames().size(), 4) << "the close waits for the message loop";
        ASSERT_TRUE (pumpUntil ([&] { return ! f.stackNames().contains ("Dialog2") || f.stackNames().size() < 4; }));
        f.finishTransitions();
        EXPECT_EQ (f.stackNames(), c.after);
        EXPECT_TRUE (f.last ("Dialog")->deleted);
        // A removed view must also be gone from the child components, so the two counts have to
        // agree.
        EXPECT_EQ (f.controller.getNumChildComponents(), c.after.size());
        EXPECT_TRUE (f.controller.getTopView()->isVisible());
    }
}

TEST_F (ViewControllerTest, LayoutGivesEveryStackedViewTheControllerArea)
{
    controller.navigateHome ("A");
    open ("Dialog", TransitionProperty::easeBottom, true);
    finishTransitions();

    controller.setSize (500, 400);
    // Covered views are resized along with the top one, so they already fit when going back
    // reveals them.
    for (auto& v : controller.getViewStack())
        EXPECT_EQ (v->getBounds(), juce::Rectangle<int> (0, 0, 500, 400));

    // Displaces the view on purpose; it returns to the full area only if the keyboard callback
    // really lays the stack out again.
    view (0)->setBounds (5, 5, 10, 10);
    controller.keyboardStateChanged (true);
    EXPECT_EQ (view (0)->getBounds(), juce::Rectangle<int> (0, 0, 500, 400));
}

TEST_F (ViewControllerTest, ViewsInheritTheDarkHouseLookAndFeel)
{
    controller.navigateHome ("A");
    // A JUCE component without a look and feel of its own uses that of its nearest ancestor. The
    // same pointer as the controller's shows that the view inherits it and does not hold a copy.
    auto* lf = dynamic_cast<BrenvikLookAndFeel*> (&view (0)->getLookAndFeel());
    ASSERT_NE (lf, nullptr);
    EXPECT_EQ (lf, &controller.getBrenvikLookAndFeel());
    EXPECT_EQ (lf->colourMode, 1);
    // Compares one colour with JUCE's own dark scheme, so that the mode number is tied to the
    // colours in use.
    EXPECT_EQ (
        lf->getCurrentColourScheme().getUIColour (juce::LookAndFeel_V4::ColourScheme::windowBackground),
        juce::LookAndFeel_V4::getDarkColourScheme().getUIColour (juce::LookAndFeel_V4::ColourScheme::windowBackground));
}

TEST_F (ViewControllerTest, ViewThatWentBackLeavesTheStackEvenWhenAnotherWasPushedMeanwhile)
{
    controller.navigateHome ("A");
    open ("B", TransitionProperty::easeLeft);
    finishTransitions();

    controller.goBack (false);
    // One frame puts B in the middle of its exit, with its removal still to come.
    animator().stepFrame();
    open ("C", TransitionProperty::easeRight); // B's exit jumps to its end
    // B's removal belongs to the completion of its exit, which waits for the next frame. By then C
    // is on top, so the completion has to remove B by identity; taking the top view would delete
    // C.
    EXPECT_EQ (stackNames(), juce::StringArray ({ "A", "B", "C" }));

    finishTransitions();
    EXPECT_EQ (stackNames(), juce::StringArray ({ "A", "C" }));
    EXPECT_TRUE (last ("B")->deleted);
    EXPECT_EQ (controller.getNumChildComponents(), 2);
    EXPECT_EQ (controller.getTopView()->viewProperties.getViewName(), "C");
    EXPECT_TRUE (controller.getTopView()->isVisible());

    // With B gone from the middle, going back from C must lead straight to A and make it visible.
    controller.goBack (false);
    finishTransitions();
    EXPECT_EQ (stackNames(), juce::StringArray ({ "A" }));
    EXPECT_TRUE (view (0)->isVisible());
}

TEST_F (ViewControllerTest, AProgressDialogClosedFromACallbackOfTheViewItTakesLeavesAfterThatCallback)
{
    // A transfer's completion reaches the progress dialog from inside a
    // callback of the sheet under it, which the dialog's goBackTwice deletes.
    controller.navigateHome ("A");
    open ("B", TransitionProperty::easeLeft);
    const auto progress = controller.showProgressDialog ("Progress Dialog", NavigateOutProperty::goBackTwice);
    finishTransitions();
    ASSERT_EQ (stackNames(), juce::StringArray ({ "A", "B", "Progress Dialog" }));

    // Keeps the record alive on its own, since the view that shares it is about to be deleted.
    auto sheet = last ("B");
    bool aliveAtTheEndOfItsCallback = false;
    // Stands in for a member callback of the sheet. Code after the hide request could still touch
    // the sheet, so the sheet must not be deleted until the callback has returned.
    auto callbackOfTheSheet = [&]
    {
        controller.hideProgressDialog (progress);
        aliveAtTheEndOfItsCallback = ! sheet->deleted;
    };
    callbackOfTheSheet();
    EXPECT_TRUE (aliveAtTheEndOfItsCallback);

    // goBackTwice from Progress Dialog takes B as well, but only once the message loop runs again.
    ASSERT_TRUE (pumpUntil ([&] { return sheet->deleted; }));
    finishTransitions();
    EXPECT_EQ (stackNames(), juce::StringArray ({ "A" }));
}

TEST_F (ViewControllerTest, EachHideClosesTheProgressDialogItsShowOpened)
{
    // Queues a marker behind the requests made so far and runs the loop until it is reached, then
    // finishes the transitions those requests started. Unlike waiting for a certain stack, this
    // also works when a request is expected to change nothing.
    const auto settle = [this]
    {
        bool ran = false;
        juce::MessageManager::callAsync ([&] { ran = true; });
        EXPECT_TRUE (pumpUntil ([&] { return ran; }));
        finishTransitions();
    };

    // Show, hide, show within one turn: the hide takes the first dialog,
    // even though the second is on top when it runs.
    controller.navigateHome ("A");
    const auto first = controller.showProgressDialog ("Progress Dialog", NavigateOutProperty::goBackOnce);
    // Both dialogs have the same view name, so the test tells them apart by address.
    auto* firstDialog = controller.getTopView();
    controller.hideProgressDialog (first);
    const auto second = controller.showProgressDialog ("Progress Dialog", NavigateOutProperty::goBackOnce);
    auto* secondDialog = controller.getTopView();
    ASSERT_NE (first, second);
    ASSERT_NE (firstDialog, secondDialog);
    settle();
    EXPECT_EQ (stackNames(), juce::StringArray ({ "A", "Progress Dialog" }));
    // The names alone would look the same if the wrong dialog had been closed; the pointer shows
    // that the second one survived.
    EXPECT_EQ (controller.getTopView(), secondDialog);

    // A handle hidden already, or one never shown, closes nothing.
    const auto hide = [this, &settle] (ViewController::ProgressHandle handle)
    {
        controller.hideProgressDialog (handle);
        settle();
    };
    // The first handle is spent, yet a dialog of the same name is still open. Hiding by name or by
    // position would close it here.
    hide (first);
    hide (0);
    EXPECT_EQ (controller.getTopView(), secondDialog);
    hide (second);
    EXPECT_EQ (stackNames(), juce::StringArray ({ "A" }));
}

namespace
{
/** A view that always lives at one address, so a later one takes the place
    of one that went. */
class SameAddressView : public TestView
{
public:
    using TestView::TestView;

    // Used by std::make_unique in place of the global operator new. There is a single static
    // buffer, so two of these views must never be alive at the same time. The assertion checks the
    // size in debug builds.
    static void* operator new (std::size_t size)
    {
        alignas (std::max_align_t) static unsigned char storage[8192];
        jassert (size <= sizeof (storage));
        juce::ignoreUnused (size);
        return storage;
    }
    // The storage is static, so there is nothing to release; the destructor has run by this point
    // as usual. Deleting through a base pointer ends here too, because the destructor is virtual.
    static void operator delete (void*) {}
};
} // namespace

TEST_F (ViewControllerTest, AViewThatWentIsNobodysOpenerAnyMore)
{
    controller.registerView ("Same",
                             [this] (auto& p, auto& pt, auto& rt) -> std::unique_ptr<BrenvikView>
                             {
                                 auto r = std::make_shared<ViewRecord>();
                                 records["Same"].push_back (r);
                                 return std::make_unique<SameAddressView> (p, pt, rt, r, true);
                             });
    controller.navigateHome ("A");
    open ("Same", TransitionProperty::easeLeft);
    finishTransitions();
    auto* gone = view (1);
    // Makes the first Same view the opener of B.
    controller.navigateTo (BrenvikViewProperties ("B", TransitionProperty::easeLeft, false).valueTree, gone);
    finishTransitions();
    // From here on gone is a dangling pointer and may be compared as an address but not
    // dereferenced.
    controller.deleteView (gone); // B stays, its opener is gone
    ASSERT_EQ (stackNames(), juce::StringArray ({ "A", "B" }));

    open ("Same", TransitionProperty::easeLeft);
    finishTransitions();
    auto* later = view (2);
    // Without equal addresses the rest would prove nothing. If B still remembered its old opener,
    // the chain from Dialog to B would lead on to this later view, and closing it would take
    // Dialog along.
    ASSERT_EQ (later, gone) << "the later view sits where the one that went was";
    auto* b = view (1);
    controller.navigateTo (BrenvikViewProperties ("Dialog", TransitionProperty::easeBottom, true).valueTree, b);
    finishTransitions();
    ASSERT_EQ (stackNames(), juce::StringArray ({ "A", "B", "Same", "Dialog" }));

    // The dialog was opened by B, not by the later view: it stays.
    controller.closeView (later, NavigateOutProperty::goBackOnce);
    // A drop below four names is enough to show that the close has run; what is left is compared
    // afterwards.
    ASSERT_TRUE (pumpUntil ([&] { return stackNames().size() < 4; }));
    finishTransitions();
    EXPECT_EQ (stackNames(), juce::StringArray ({ "A", "B", "Dialog" }));
}

TEST_F (ViewControllerTest, GoingBackWithoutATransitionLeavesAfterTheCallerReturns)
{
    controller.navigateHome ("A");
    open ("B", TransitionProperty::noTransition);
    auto b = last ("B");

    bool aliveAtTheEndOfItsCallback = false;
    auto callbackOfTheView = [&]
    {
        // With no transition there is no later frame to put the removal on. It is left to the
        // message loop, so that a view can call goBack from its own callback and still exist when
        // the call returns.
        controller.goBack (false);
        aliveAtTheEndOfItsCallback = ! b->deleted;
    };
    callbackOfTheView();
    EXPECT_TRUE (aliveAtTheEndOfItsCallback);
    // A is shown within the call itself, before B has been removed, so there is no moment without
    // a visible view.
    EXPECT_TRUE (view (0)->isVisible());

    // No finishTransitions here: the message loop alone has to remove the view.
    ASSERT_TRUE (pumpUntil ([&] { return b->deleted; }));
    EXPECT_EQ (stackNames(), juce::StringArray ({ "A" }));
    EXPECT_TRUE (view (0)->isVisible());
    EXPECT_EQ (controller.getNumChildComponents(), 1);
}
