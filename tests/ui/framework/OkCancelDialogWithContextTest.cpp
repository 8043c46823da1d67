/*
 * Opens the OK/Cancel dialog over a small stack of screens and checks which function runs and
 * which screens remain. An opener writes texts, navigate-out rules and function tokens into the
 * view's tree, then navigates to it. Tokens come from CallableRegistry entries and resolve only
 * while their entry lives, so the dialog must take its own copy of a function as it opens. A
 * button whose token does not resolve is hidden. Each test settles the controller after
 * navigating, before it looks at the stack.
 */
#include "ui/framework/OkCancelDialogWithContext.h"
#include "support/DialogTestSupport.h"
#include "support/MessageLoopWait.h"
#include "ui/framework/OkCancelDialogContext.h"
#include "ui/framework/OkCancelDialogWithContextContent.h"

#include <gtest/gtest.h>

#include <optional>

using namespace DialogTestSupport;

namespace
{
/** A controller with the OK/Cancel factory over a stack of screens, and
    counters for the two functions an opener hands the dialog. */
struct OkCancelFixture
{
    // The first name becomes the home screen and the others are opened above it in order. The list
    // must hold at least one name, since front() on an empty vector is undefined.
    explicit OkCancelFixture (std::vector<const char*> below = { "Slider" })
    {
        prepare (controller);
        controller.registerView (OkCancelDialogWithContext::BrenvikViewName,
                                 [] (const juce::ValueTree& p, const juce::ValueTree& a,
                                     const juce::ValueTree& b) -> std::unique_ptr<BrenvikView>
                                 { return std::make_unique<OkCancelDialogWithContext> (p, a, b); });
        controller.navigateHome (below.front());
        for (size_t i = 1; i < below.size(); ++i)
            open (controller, below[i]);
    }

    /** Opens the dialog the way every opener does; the functions' entries
        live only for the navigation call. */
    void openDialog (std::optional<NavigateOutProperty::Id> ok, std::optional<NavigateOutProperty::Id> cancel,
                     bool withOk = true, bool withCancel = true)
    {
        BrenvikViewProperties view (OkCancelDialogWithContext::BrenvikViewName, TransitionProperty::easeBottom, true);
        // An absent rule is not written at all, so the dialog's own default is what gets tested.
        if (ok)
            view.setNavigateOut (*ok, false);
        if (cancel)
            view.setNavigateOutFromCancel (*cancel, false);

        OkCancelDialogContext context;
        // This attaches the context to the view's tree, so the setters below write into the same
        // tree that navigateTo receives.
        context.wrapOrCreate (view.valueTree);
        context.setTitle ("Delete Preset");
        context.setDescription ("Delete it from this computer?");
        context.setOkButtonText ("DELETE");

        // Both entries are locals and end when this method returns. Any click a test makes later
        // therefore runs the dialog's copy of the function, not the registry's entry.
        CallableRegistry::Entry okEntry ([this] { ++okRuns; });
        CallableRegistry::Entry cancelEntry ([this] { ++cancelRuns; });
        // Skipping the setter leaves the token property out of the tree, which is how an opener
        // asks for a dialog without that button.
        if (withOk)
            context.setOkFunction (okEntry);
        if (withCancel)
            context.setCancelFunction (cancelEntry);

        controller.navigateTo (view.valueTree);
        settle (controller);
    }

    // Looks at the top view on each call, so it gives null once another screen is on top. A
    // pointer obtained earlier should not be used after the dialog has been navigated away.
    OkCancelDialogWithContextContent* content() const
    {
        auto* dialog = dynamic_cast<OkCancelDialogWithContext*> (controller.getTopView());
        return dialog != nullptr ? dynamic_cast<OkCancelDialogWithContextContent*> (dialog->getDialogContent())
                                 : nullptr;
    }

    ViewController controller;
    int okRuns = 0;
    int cancelRuns = 0;
};

enum class Action
{
    ok,
    cancel,
    outside,
    // Two clicks with no settling between them, so the second reaches a dialog that is already on
    // its way out.
    outsideTwice
};
} // namespace

TEST (OkCancelDialogWithContext, EachActionRunsItsFunctionThenItsNavigateOut)
{
    using N = NavigateOutProperty;
    const struct
    {
        const char* what;
        std::vector<const char*> below;
        // The Cancel rule also governs a click outside; the OK rule does not. With dontGoBack on
        // OK and no Cancel rule, a click outside still goes back once.
        std::optional<N::Id> ok, cancel;
        Action action;
        int okRuns, cancelRuns;
        // The stack from bottom to top once everything has settled. The dialog counts as one step:
        // goBackTwice over Slider and A removes the dialog and A, leaving Slider.
        juce::StringArray after;
    } cases[] = {
        { "OK, default rule", { "Slider" }, {}, {}, Action::ok, 1, 0, { "Slider" } },
        { "OK, dontGoBack", { "Slider" }, N::dontGoBack, {}, Action::ok, 1, 0, { "Slider", "Ok/Cancel Dialog" } },
        { "OK, goBackTwice", { "Slider", "A" }, N::goBackTwice, {}, Action::ok, 1, 0, { "Slider" } },
        { "Cancel, unset rule", { "Slider", "A" }, N::dontGoBack, {}, Action::cancel, 0, 1, { "Slider", "A" } },
        { "Cancel, goBackTwice", { "Slider", "A" }, {}, N::goBackTwice, Action::cancel, 0, 1, { "Slider" } },
        { "Cancel, dontGoBack",
          { "Slider" },
          {},
          N::dontGoBack,
          Action::cancel,
          0,
          1,
          { "Slider", "Ok/Cancel Dialog" } },
        { "outside", { "Slider", "A" }, N::dontGoBack, {}, Action::outside, 0, 0, { "Slider", "A" } },
        { "outside, Cancel rule goBackTwice",
          { "Slider", "A" },
          {},
          N::goBackTwice,
          Action::outside,
          0,
          0,
          { "Slider" } },
        { "outside twice goes back once",
          { "Slider", "A", "B" },
          {},
          {},
          Action::outsideTwice,
          0,
          0,
          { "Slider", "A", "B" } },
    };

    for (const auto& c : cases)
    {
        OkCancelFixture f (c.below);
        f.openDialog (c.ok, c.cancel);
        auto* content = f.content();
        ASSERT_NE (content, nullptr) << c.what;

        switch (c.action)
        {
            case Action::ok:
                content->getOkButton().triggerClick();
                break;
            case Action::cancel:
                content->getCancelButton().triggerClick();
                break;
            case Action::outside:
                // The point lies near the corner, outside the dialog's panel. Such a click
                // navigates like Cancel but runs neither function.
                content->mouseUp (mouseUpAt (*content, 5.0f, 5.0f));
                break;
            case Action::outsideTwice:
                // If each click went back, the dialog and then B would go, leaving Slider and A.
                // The expected stack still has B.
                content->mouseUp (mouseUpAt (*content, 5.0f, 5.0f));
                content->mouseUp (mouseUpAt (*content, 5.0f, 5.0f));
                break;
        }
        // triggerClick is delivered as a message.
        MessageLoopWait::runPostedMessages (5000);
        // Must follow the message pump: until the click has been delivered there is no navigation
        // to settle.
        settle (f.controller);

        EXPECT_EQ (f.okRuns, c.okRuns) << c.what;
        EXPECT_EQ (f.cancelRuns, c.cancelRuns) << c.what;
        EXPECT_EQ (stackNames (f.controller), c.after) << c.what;
    }
}

TEST (OkCancelDialogWithContext, ShowsTheContextAndOnlyButtonsWithAFunction)
{
    const struct
    {
        const char* what;
        bool withOk, withCancel;
    } cases[] = {
        { "both", true, true },
        { "only OK", true, false },
        { "only Cancel", false, true },
        { "neither", false, false },
    };

    for (const auto& c : cases)
    {
        OkCancelFixture f;
        f.openDialog ({}, {}, c.withOk, c.withCancel);
        auto* content = f.content();
        ASSERT_NE (content, nullptr);

        EXPECT_EQ (content->getTitleLabel().getText(), "Delete Preset") << c.what;
        EXPECT_EQ (content->getMessageText().getText(), "Delete it from this computer?") << c.what;
        EXPECT_EQ (content->getOkButton().isVisible(), c.withOk) << c.what;
        EXPECT_EQ (content->getCancelButton().isVisible(), c.withCancel) << c.what;
        // The tree says "DELETE" in every case, but without an OK function that text is not
        // applied and the button keeps "OK".
        EXPECT_EQ (content->getOkButton().getButtonText(), c.withOk ? "DELETE" : "OK") << c.what;
        EXPECT_EQ (content->getCancelButton().getButtonText(), "CANCEL") << c.what;
        // Hiding one button does not move the other; the close button is hidden.
        EXPECT_EQ (content->getOkButton().getBounds(), juce::Rectangle<int> (492, 353, 128, 32)) << c.what;
        EXPECT_EQ (content->getCancelButton().getBounds(), juce::Rectangle<int> (355, 353, 128, 32)) << c.what;
        EXPECT_FALSE (content->getCloseButton().isVisible());
        EXPECT_EQ (content->getOpaqueBounds().getHeight(), 167.0f);
    }
}

TEST (OkCancelDialogWithContext, StaleOrForeignTokensRunNothing)
{
    juce::int64 stale = 0;
    {
        // The token is taken while the entry lives and used after the inner scope has ended it.
        // The callable fails the test if anything still reaches it.
        CallableRegistry::Entry gone ([] { FAIL() << "a stale token ran"; });
        stale = gone.getToken();
    }

    const struct
    {
        const char* what;
        // Held as a var because tokens travel as tree properties, which could hold text as well as
        // a number. Neither form may be treated as something to call.
        juce::var token;
    } cases[] = {
        { "entry gone after its navigation", juce::var (stale) },
        { "zero", juce::var ((juce::int64) 0) },
        { "token of another process", juce::var ((juce::int64) 0x7123456789abcdefLL) },
        { "address-like text", juce::var ("140737488355328") },
    };

    for (const auto& c : cases)
    {
        OkCancelFixture f ({ "Slider", "A" });
        BrenvikViewProperties view (OkCancelDialogWithContext::BrenvikViewName, TransitionProperty::easeBottom, true);
        OkCancelDialogContext context;
        context.wrapOrCreate (view.valueTree);
        // Written straight into the tree because the context's setters take a live entry, which
        // could not produce these values.
        context.valueTree.setProperty (OkCancelDialogContext::OkFunctionPointerPropertyId, c.token, nullptr);
        context.valueTree.setProperty (OkCancelDialogContext::CancelFunctionPointerPropertyId, c.token, nullptr);
        f.controller.navigateTo (view.valueTree);
        settle (f.controller);

        auto* content = f.content();
        ASSERT_NE (content, nullptr) << c.what;
        // A token that resolves to nothing is handled like a missing one: the button is hidden
        // instead of being shown with no effect.
        EXPECT_FALSE (content->getOkButton().isVisible()) << c.what;
        EXPECT_FALSE (content->getCancelButton().isVisible()) << c.what;

        // Only the Cancel navigate-out leaves such a dialog.
        content->mouseUp (mouseUpAt (*content, 5.0f, 5.0f));
        settle (f.controller);
        EXPECT_EQ (stackNames (f.controller), juce::StringArray ("Slider", "A")) << c.what;
    }
}

TEST (OkCancelDialogWithContext, ReNavigatingToTheSameTreeLaterRunsNothing)
{
    OkCancelFixture f;
    BrenvikViewProperties view (OkCancelDialogWithContext::BrenvikViewName, TransitionProperty::easeBottom, true);
    OkCancelDialogContext context;
    context.wrapOrCreate (view.valueTree);
    {
        // Scoped to the first navigation. The token written into the tree stays there after the
        // entry has ended, which sets up the second half of the test.
        CallableRegistry::Entry okEntry ([&f] { ++f.okRuns; });
        context.setOkFunction (okEntry);
        f.controller.navigateTo (view.valueTree);
        settle (f.controller);
    }

    // The first dialog keeps its copy of the function.
    ASSERT_NE (f.content(), nullptr);
    EXPECT_TRUE (f.content()->getOkButton().isVisible());
    // Called directly instead of through triggerClick, so the function runs at once and no message
    // has to be pumped first.
    f.content()->getOkButton().onClick();
    settle (f.controller);
    EXPECT_EQ (f.okRuns, 1);

    // The same tree, navigated again after the opener's entry has gone.
    f.controller.navigateTo (view.valueTree);
    settle (f.controller);
    ASSERT_NE (f.content(), nullptr);
    // The tree still carries the old token, but the new dialog looks it up afresh and finds no
    // entry. The copy held by the first dialog is not passed on.
    EXPECT_FALSE (f.content()->getOkButton().isVisible());
}

TEST (OkCancelDialogContext, NewRecordHoldsTheDefaultTextsAndNoFunctions)
{
    BrenvikViewProperties view (OkCancelDialogWithContext::BrenvikViewName);
    OkCancelDialogContext context;
    context.wrapOrCreate (view.valueTree);

    // The record is a child node of the view's tree, created by wrapOrCreate because the view had
    // none.
    const auto node = view.valueTree.getChildWithName (OkCancelDialogContext::OkCancelDialogContextId);
    ASSERT_TRUE (node.isValid());
    EXPECT_EQ (node.getProperty ("title").toString(), "");
    EXPECT_EQ (node.getProperty ("description").toString(), "");
    EXPECT_EQ (node.getProperty ("okButtonText").toString(), "OK");
    EXPECT_EQ (node.getProperty ("cancelButtonText").toString(), "CANCEL");
    // The properties are absent, not zero, so a new record differs from one holding a token that
    // fails to resolve.
    EXPECT_FALSE (node.hasProperty ("okFunctionPointer"));
    EXPECT_FALSE (node.hasProperty ("cancelFunctionPointer"));
    EXPECT_FALSE ((bool) context.getOkFunction());
}
