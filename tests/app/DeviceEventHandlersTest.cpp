/*
 * Feeds serial numbers and communication errors to the device event handlers and reads the outcome
 * from the view stack of a real ViewController. The fixture starts its tests on PowerOnView with
 * the message dialog registered, and its helpers settle the controller after a report so that the
 * stack can be read straight away. Error texts gather in a history shared by the whole process, so
 * the test that goes through it first swaps in an empty one.
 */
#include "app/DeviceEventHandlers.h"
#include "device/link/CommProperties.h"
#include "support/DialogTestSupport.h"
#include "support/MessageLoopWait.h"
#include "ui/framework/MessageDialog.h"
#include "ui/framework/MessageDialogContent.h"

#include <gtest/gtest.h>

#include <thread>

using namespace DialogTestSupport;

namespace
{
// The texts are spelled out here and compared in full, so a change of wording in the handlers
// fails these tests.
const juce::String listing ("Could not list the contents of the connected lumo! Please try to restart your lumo and/or "
                            "the app.");
const juce::String broken ("Communications with your device have been broken. Please try to restart your app, and if "
                           "that doesn't work restart your lumo.");
const juce::String secondApp ("Your device is currently connected to another instance of the app. Please disconnect "
                              "and try again.");

struct DeviceEventHandlersTest : public ::testing::Test
{
    DeviceEventHandlersTest()
    {
        prepare (controller);
        // A real MessageDialog is needed because topDialog casts the top view to it and reads its
        // title and text.
        controller.registerView (MessageDialog::BrenvikViewName,
                                 [] (const juce::ValueTree& p, const juce::ValueTree& a,
                                     const juce::ValueTree& b) -> std::unique_ptr<BrenvikView>
                                 { return std::make_unique<MessageDialog> (p, a, b); });
        controller.navigateHome ("PowerOnView");
    }

    // Hands over the link that the first-generation notice is expected to quote, then settles the
    // controller for the checks that follow.
    void serial (const juce::String& number, int model, juce::uint32 elapsed)
    {
        DeviceEventHandlers::handleHardwareSerialNumber (number, model, elapsed, &controller,
                                                         "https://example.invalid/x");
        settle (controller);
    }

    // Counts through the whole stack, so a dialog covered by another one is included.
    int dialogCount() const
    {
        int n = 0;
        for (auto& name : stackNames (controller))
            n += name == MessageDialog::BrenvikViewName ? 1 : 0;
        return n;
    }

    // Gives null when the top view is not a message dialog or has other content, so callers assert
    // the result before they use it.
    MessageDialogContent* topDialog() const
    {
        if (auto* dialog = dynamic_cast<MessageDialog*> (controller.getTopView()))
            return dynamic_cast<MessageDialogContent*> (dialog->getDialogContent());
        return nullptr;
    }

    ViewController controller;
};
} // namespace

TEST (CommsErrorRules, FirstMatchingRuleChoosesTheDialog)
{
    // The words are case sensitive, and a rule made of two words needs both. With
    // kFileCreateDirectory alone the first rule does not apply and the stall after it chooses the
    // broken text; with kErrorFileFileExists as well, the stall is silenced. Order decides between
    // the others: a busy listing wins over a stall, and a stall wins over kErrorFileCommsBusy even
    // when that is also present.
    const struct
    {
        const char* joined;
        juce::String expected;
    } cases[] = {
        { "", {} },
        { "something unknown", {} },
        { "kFileCreateDirectory kErrorFileFileExists", {} },
        { "kFileCreateDirectory\nkErrorFileFileExists\nmidi comms has stalled", {} },
        { "kFileCreateDirectory only\nmidi comms has stalled", broken },
        { "TYPE_DIRECTORY_LS\nkErrorBulkTransferBusy", listing },
        { "TYPE_DIRECTORY_LS alone", {} },
        { "TYPE_DIRECTORY_LS kErrorBulkTransferBusy midi comms has stalled", listing },
        { "x midi comms has stalled y", broken },
        { "MIDI comms has stalled", {} },
        { "midi comms has stalled kErrorFileCommsBusy", broken },
        { "kErrorFileCommsBusy", secondApp },
        { "kerrorfilecommsbusy", {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (DeviceEventHandlers::chooseCommsErrorMessage (c.joined), c.expected) << c.joined;
}

TEST_F (DeviceEventHandlersTest, SecondGenerationSerialNumberGoesHomeOnlyInsideTheWindow)
{
    // The limit itself is outside: 5000 leaves PowerOnView showing, 4999 goes to Slider.
    serial ("0123456789", 2, 5000);
    EXPECT_EQ (topName (controller), "PowerOnView");

    serial ("0123456789", 2, 4999);
    EXPECT_EQ (stackNames (controller), juce::StringArray ("Slider"));
    // The pointer tells a view left alone from a new one with the same name.
    auto* home = controller.getTopView();

    // Already home: the view is left as it is.
    serial ("0123456789", 2, 0);
    EXPECT_EQ (controller.getTopView(), home);
    EXPECT_EQ (dialogCount(), 0);
}

TEST_F (DeviceEventHandlersTest, SecondGenerationSerialNumberWithAnEmptyStackDoesNothing)
{
    // A controller of its own, as the fixture's already shows a view. The elapsed value 10 lies
    // inside the window, so it is the empty stack that holds the change back.
    ViewController empty;
    prepare (empty);
    DeviceEventHandlers::handleHardwareSerialNumber ("0123456789", 2, 10, &empty, {});
    EXPECT_TRUE (empty.getViewStack().empty());
}

TEST_F (DeviceEventHandlersTest, NineCharacterSerialNumberShowsTheFirstGenerationNotice)
{
    // The elapsed value is far beyond the 5000 limit, so the notice does not depend on that
    // window. Both models add a dialog, which makes two in the stack.
    for (int model : { 0, 1 })
        serial ("ABCDEFGHI", model, 100000);

    ASSERT_EQ (dialogCount(), 2);
    auto* content = topDialog();
    ASSERT_NE (content, nullptr);
    EXPECT_EQ (content->getTitleLabel().getText(), "Lumo (1) Connected");
    EXPECT_EQ (content->getMessageText().getText(),
               "For Lumo (1), download the Lumo (1) app at\nhttps://example.invalid/x ");
}

TEST_F (DeviceEventHandlersTest, OtherSerialNumbersShowNothing)
{
    // Nine dashes have the right length and still show nothing, so length alone is not enough. The
    // others have 0, 8 and 11 characters. An elapsed value of 0 would let a second-generation
    // device go home, but models 0 and 1 stay where they are.
    for (auto number : { "---------", "", "12345678", "1234567890A" })
        for (int model : { 0, 1 })
            serial (number, model, 0);

    EXPECT_EQ (dialogCount(), 0);
    EXPECT_EQ (stackNames (controller), juce::StringArray ("PowerOnView"));
}

namespace
{
/** The error history lives as long as the process: reports of earlier tests
    in it would choose other dialogs. Starts this test from an empty history
    and puts the earlier texts back in front of the test's own afterwards. */
struct EmptyErrorHistory
{
    EmptyErrorHistory()
    {
        const juce::ScopedLock sl (CommProperties::commsErrorsCS);
        // The member is still empty here, so the swap saves the shared list and clears it in one
        // step.
        earlier.swapWith (CommProperties::commsErrors);
    }
    ~EmptyErrorHistory()
    {
        const juce::ScopedLock sl (CommProperties::commsErrorsCS);
        // The test's own texts are copied out before the list is overwritten: with a from earlier
        // and b, c from the test, it ends as a, b, c.
        auto own = CommProperties::commsErrors;
        CommProperties::commsErrors = earlier;
        CommProperties::commsErrors.addArray (own);
    }
    juce::StringArray earlier;
};
} // namespace

TEST_F (DeviceEventHandlersTest, GeneralErrorReportsFollowTheWholeHistory)
{
    EmptyErrorHistory history;
    // Two wrappers share one node: a report written through the first reaches the second as a
    // change of the tree, and its callback then joins the whole history, not just the newest text.
    CommProperties reporter, application;
    auto node = juce::ValueTree (CommProperties::CommPropertiesId);
    reporter.wrap (node);
    application.wrap (node);
    application.onReportCommsError = [this]
    { DeviceEventHandlers::displayCommsErrorDialog (DeviceEventHandlers::joinCommsErrors(), &controller); };
    node.addListener (&application);

    const auto report = [&] (const juce::String& text)
    {
        reporter.reportGeneralCommsError (text);
        settle (controller);
    };

    report ("queueSomething failure");
    EXPECT_EQ (dialogCount(), 0);

    // A critical error neither shows a dialog nor joins the general history.
    reporter.reportCriticalCommsError ("kErrorFileCommsBusy");
    settle (controller);
    EXPECT_EQ (dialogCount(), 0);

    // The same text twice gives two dialogs: a repeated report still counts as news.
    report ("kErrorFileCommsBusy");
    report ("kErrorFileCommsBusy");
    EXPECT_EQ (dialogCount(), 2);
    ASSERT_NE (topDialog(), nullptr);
    EXPECT_EQ (topDialog()->getTitleLabel().getText(), "ERROR");
    EXPECT_EQ (topDialog()->getMessageText().getText(), secondApp);

    // Once an earlier report named both words of the first rule, nothing shows.
    report ("kFileCreateDirectory failed with kErrorFileFileExists");
    // With the history empty this text would choose the broken-communications dialog, and the
    // count would rise to 3.
    report ("midi comms has stalled");
    EXPECT_EQ (dialogCount(), 2);

    node.removeListener (&application);
}

TEST_F (DeviceEventHandlersTest, HandlersOnAWorkerThreadChangeViewsOnlyOnTheMessageThread)
{
    juce::Component::SafePointer<ViewController> target (&controller);
    std::atomic<bool> done { false };
    // A thread of our own: a self-deleting framework thread may free its
    // start lock while its starter still holds it.
    std::thread worker (
        [&, target]
        {
            DeviceEventHandlers::handleHardwareSerialNumber ("ABCDEFGHI", 0, 0, target, "u");
            DeviceEventHandlers::displayCommsErrorDialog ("kErrorFileCommsBusy", target);
            done = true;
        });

    // The message loop keeps running while the worker does, in case a handler needs it. The join
    // comes before the assertion because a failed assertion returns at once, and destroying a
    // thread that was not joined ends the program.
    const bool finished = MessageLoopWait::until ([&] { return done.load(); }, 10000);
    worker.join();
    ASSERT_TRUE (finished);
    // The views may change after the worker has ended, so their arrival is waited for separately.
    // The error was reported second and is expected on top.
    EXPECT_TRUE (MessageLoopWait::until (
        [&]
        {
            settle (controller);
            return dialogCount() == 2;
        },
        10000));
    ASSERT_NE (topDialog(), nullptr);
    EXPECT_EQ (topDialog()->getTitleLabel().getText(), "ERROR");
}
