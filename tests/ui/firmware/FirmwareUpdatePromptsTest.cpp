/*
 * Checks the dialogs that offer a firmware update and report its end, and the view stack that each
 * button leaves behind. The fixture runs the real service against a loopback feed that offers
 * 1.1.0 without a package, so an update started from it fails without any instrument. Tests change
 * link and app properties, launch updates or call the status handler directly, let the message
 * loop deliver the effects, and then compare the stack's names and the top dialog's text. Feed
 * permission, run count, launcher and service are process-wide, so TearDown puts them back in a
 * fixed order.
 */
#include "ui/firmware/FirmwareUpdatePrompts.h"

#include "firmware/FirmwareUpdateFeed.h"
#include "firmware/FirmwareUpdaterService.h"
#include "support/DialogTestSupport.h"
#include "support/FirmwareStatusRecorder.h"
#include "support/LoopbackHttpServer.h"
#include "support/MessageLoopWait.h"
#include "support/TemporaryHome.h"
#include "ui/firmware/FirmwareUpdateLauncher.h"
#include "ui/framework/MessageDialog.h"
#include "ui/framework/MessageDialogProperties.h"
#include "ui/framework/OkCancelDialogContext.h"
#include "ui/framework/OkCancelDialogWithContext.h"
#include "ui/framework/OkCancelDialogWithContextContent.h"

#include <gtest/gtest.h>

using namespace DialogTestSupport;

namespace
{
/** The prompts over a view stack, with a service whose feed offers 1.1.0. */
struct FirmwareUpdatePromptsTest : ::testing::Test
{
    TemporaryHome home;
    // Two roots of the same type: app settings live in persistent, the link in runtime. The
    // prompts get both and so see what the tests set through app and link.
    juce::ValueTree persistent { "PavonaType" }, runtime { "PavonaType" };
    ViewController controller;
    CommProperties link;
    LumoAppProperties app;
    LoopbackHttpServer server;
    // Made last in SetUp, when the trees, the views, the home screen and the service are ready.
    std::unique_ptr<FirmwareUpdatePrompts> prompts;

    void SetUp() override
    {
        link.wrapOrCreate (runtime);
        app.wrapOrCreate (persistent);
        prepare (controller);
        controller.registerView (OkCancelDialogWithContext::BrenvikViewName,
                                 [] (const juce::ValueTree& p, const juce::ValueTree& a,
                                     const juce::ValueTree& b) -> std::unique_ptr<BrenvikView>
                                 { return std::make_unique<OkCancelDialogWithContext> (p, a, b); });
        controller.registerView (MessageDialog::BrenvikViewName,
                                 [] (const juce::ValueTree& p, const juce::ValueTree& a,
                                     const juce::ValueTree& b) -> std::unique_ptr<BrenvikView>
                                 { return std::make_unique<MessageDialog> (p, a, b); });
        controller.navigateHome ("Slider");
        settle (controller);

        FirmwareUpdateFeed::setLoopbackHttpAllowedForTests (true);
        // The enclosure has a version but no address: enough for the offer of 1.1.0, while an
        // update has nothing to download and ends as failed.
        server.serve ("/feed.xml", "<rss><channel><item><enclosure version=\"1.1.0\"/></item></channel></rss>");
        auto& service =
            FirmwareUpdaterService::getInstance (home.getFolder().getChildFile ("UpdateUtilities"), {}, runtime);
        service.setFeedUrl (juce::URL (server.getBaseUrl() + "/feed.xml"));

        prompts = std::make_unique<FirmwareUpdatePrompts> (persistent, runtime);
        prompts->setViewController (&controller);
    }

    void TearDown() override
    {
        // Comes first, because a run still waiting for a held answer could not end and the wait
        // below would use up its 60 seconds.
        server.hold (false);
        if (auto* service = FirmwareUpdaterService::findInstance())
            MessageLoopWait::until ([service] { return ! service->isThreadRunning(); }, 60000);
        // The launcher and the prompts go while the service still exists; the service is deleted
        // last, with its thread idle.
        FirmwareUpdateLauncher::release();
        // Lets the next test in this process start with the first launch of a run again, notice
        // included.
        FirmwareUpdateLauncher::resetRunCountForTests();
        prompts.reset();
        FirmwareUpdaterService::deleteInstance();
        FirmwareUpdateFeed::setLoopbackHttpAllowedForTests (false);
    }

    /** The instrument connects with 1.0.9 once the feed has been read. */
    void connectWithOlderFirmware()
    {
        // The feed is read first so that 1.1.0 is already known when the version arrives; 1.0.9 is
        // then older and leads to the prompt.
        FirmwareUpdaterService::findInstance()->downloadAvailableUpdates();
        link.setConnectionStatus (CommProperties::Connected, false);
        link.setFirmwareVersion ("1.0.9", false);
        MessageLoopWait::runPostedMessages (5000);
        settle (controller);
    }

    // Returns the shared member context, wrapped anew around the view now on top, or null when
    // that view is no OK/Cancel dialog. A pointer kept from an earlier call therefore shows the
    // new dialog after the next call, including one made through shown().
    OkCancelDialogContext* topContext()
    {
        auto* top = controller.getTopView();
        if (top == nullptr || top->viewProperties.getViewName() != OkCancelDialogWithContext::BrenvikViewName)
            return nullptr;
        context.wrap (top->viewProperties.valueTree);
        return &context;
    }

    /** What the dialog on top shows: its title and description, and the text
        of each visible button ("-" for a hidden one). */
    juce::String shown()
    {
        auto* dialog = dynamic_cast<OkCancelDialogWithContext*> (controller.getTopView());
        auto* content =
            dialog != nullptr ? dynamic_cast<OkCancelDialogWithContextContent*> (dialog->getDialogContent()) : nullptr;
        // The call to topContext() is more than a check: it also wraps context around this dialog
        // for the texts read below.
        if (content == nullptr || topContext() == nullptr)
            return "no dialog";
        auto button = [] (juce::Button& b) { return b.isVisible() ? b.getButtonText() : juce::String ("-"); };
        // A failed update with an empty description reads "Firmware Update Failed||RETRY|CANCEL",
        // and a dialog without a Cancel button ends in "|-".
        return context.getTitle() + "|" + context.getDescription() + "|" + button (content->getOkButton()) + "|" +
               button (content->getCancelButton());
    }

    // Clicks OK or Cancel of the top dialog. A failed assertion leaves only this method, not the
    // calling test.
    void press (bool ok)
    {
        auto* dialog = dynamic_cast<OkCancelDialogWithContext*> (controller.getTopView());
        ASSERT_NE (nullptr, dialog);
        auto* content = dynamic_cast<OkCancelDialogWithContextContent*> (dialog->getDialogContent());
        ASSERT_NE (nullptr, content);
        // At once, not posted as triggerClick is: what the click opens is
        // on the stack when this returns.
        auto& button = ok ? content->getOkButton() : content->getCancelButton();
        // A hidden button is one the user could not click, and calling an empty std::function
        // would throw.
        ASSERT_TRUE (button.isVisible() && button.onClick != nullptr);
        button.onClick();
        settle (controller);
    }

    // Names run from the home screen up to the top view, as in "Slider,Ok/Cancel Dialog".
    juce::String stack() const { return stackNames (controller).joinIntoString (","); }

    /** Waits until the view stack reads names (joined by ",") with a dialog
        on top that shows top, when given, and the update service is idle. */
    bool stackBecomes (const juce::String& names, const juce::String& top = {}, int timeoutMs = 20000)
    {
        // Each round settles the views before it compares. The idle check matters because a stack
        // can show the expected names while a run is still about to change it.
        return MessageLoopWait::until (
            [&]
            {
                settle (controller);
                auto* service = FirmwareUpdaterService::findInstance();
                return stack() == names && (top.isEmpty() || shown() == top) &&
                       (service == nullptr || ! service->isThreadRunning());
            },
            timeoutMs);
    }

    /** The message of the dialog on top, when it is a message dialog. */
    juce::String topMessage() const
    {
        // Empty for any other kind of view, so a comparison with the expected message fails if
        // something else is on top.
        auto* top = controller.getTopView();
        if (top == nullptr || top->viewProperties.getViewName() != MessageDialog::BrenvikViewName)
            return {};
        MessageDialogProperties message;
        message.wrap (top->viewProperties.valueTree);
        return message.getMessage();
    }

    /** Holds the feed and lets the service start a run that waits on it. */
    void startARunThatWaitsOnTheFeed (bool requested)
    {
        server.hold (true);
        // Counted rather than searched by path, because earlier runs in the same test have already
        // asked for /feed.xml. With 3 requests before, the fourth shows that the new run has
        // reached the feed.
        const auto asked = server.getRequests().size();
        auto* service = FirmwareUpdaterService::findInstance();
        // A requested run goes through the launcher and shows progress. The caller must have used
        // up the first launch, or the notice would hold it back. The feed check runs without any
        // dialog.
        if (requested)
            FirmwareUpdateLauncher::launch (&controller, runtime, "/dev/ttyACM0", nullptr);
        else
            service->startFeedCheck();
        ASSERT_TRUE (MessageLoopWait::until ([&] { return server.getRequests().size() > asked; }, 10000));
        ASSERT_TRUE (service->isThreadRunning());
        settle (controller);
    }

    // Backing store for topContext() and shown(); it refers to the dialog that was on top at the
    // last call.
    OkCancelDialogContext context;
};
} // namespace

// Covers two refusals: RETRY during a background feed check, and a second request during the
// user's own run. Both must give one message and leave the running work alone.
TEST_F (FirmwareUpdatePromptsTest, ARequestRefusedWhileARunGoesOnIsAnsweredOnceAndOpensNoSecondResult)
{
    app.setCommType (SerialCommType);
    link.setConnectionStatus (CommProperties::Connected, false);
    FirmwareStatusRecorder statuses (runtime);
    // An update that failed (the feed offers no package), launched without
    // the one-time notice so that later launches start at once.
    const juce::String failed ("Firmware Update Failed||RETRY|CANCEL");
    FirmwareUpdateLauncher::launch (nullptr, runtime, {}, nullptr);
    ASSERT_TRUE (stackBecomes ("Slider,Ok/Cancel Dialog", failed)) << stack();
    const juce::String answer (FirmwareUpdaterService::alreadyRunningText);
    // The recorder keeps statuses from its creation on, so the failure that set the scene is in
    // the list too. Counting from an index taken earlier leaves it out: with index 5, only entries
    // 5 and up are looked at.
    auto failuresSince = [&statuses] (int index)
    {
        const auto all = statuses.statuses();
        int found = 0;
        for (int i = index; i < all.size(); ++i)
            found += all[i] == "Upload Failed" ? 1 : 0;
        return found;
    };

    // RETRY while the start-up feed check runs: one answer, however often
    // the user asks, no second result, and no status of a run that never ran.
    startARunThatWaitsOnTheFeed (false);
    // An ASSERT inside the helper returns from the helper only, so the test has to stop itself.
    if (HasFatalFailure())
        return;
    const auto before = statuses.statuses().size();
    press (true);
    // Checked without waiting, since press() runs the click directly. No Progress Dialog may
    // appear for a refused retry.
    EXPECT_EQ (juce::String ("Slider,Ok/Cancel Dialog,MessageDialog"), stack());
    EXPECT_EQ (answer, topMessage());
    FirmwareUpdateLauncher::launch (&controller, runtime, "/dev/ttyACM0", nullptr);
    settle (controller);
    EXPECT_EQ (juce::String ("Slider,Ok/Cancel Dialog,MessageDialog"), stack());
    server.hold (false);
    // The feed check ends here without a dialog of its own, so the message stays on top of the old
    // result.
    ASSERT_TRUE (stackBecomes ("Slider,Ok/Cancel Dialog,MessageDialog")) << stack();
    MessageLoopWait::runPostedMessages (2000);
    EXPECT_EQ (0, failuresSince (before)) << statuses.statuses().joinIntoString (",");

    // The answer goes back to the result it covered; RETRY there now runs.
    controller.goBack (false);
    ASSERT_TRUE (stackBecomes ("Slider,Ok/Cancel Dialog", failed)) << stack();
    press (true);
    // The feed is no longer held, so this run is accepted, shows its progress and then fails by
    // itself as the first one did.
    EXPECT_EQ (juce::String ("Slider,Ok/Cancel Dialog,Progress Dialog"), stack());
    ASSERT_TRUE (stackBecomes ("Slider,Ok/Cancel Dialog", failed)) << stack();
    press (false);
    ASSERT_TRUE (stackBecomes ("Slider")) << stack();

    // A request during the user's own run, while it reads the feed: the run
    // keeps its progress and ends in its own one result.
    startARunThatWaitsOnTheFeed (true);
    if (HasFatalFailure())
        return;
    ASSERT_EQ (juce::String ("Slider,Progress Dialog"), stack());
    // Taken after the run has begun, so the final count covers both the refusal and the run's own
    // end.
    const auto duringRun = statuses.statuses().size();
    FirmwareUpdateLauncher::launch (&controller, runtime, "/dev/ttyACM0", nullptr);
    settle (controller);
    EXPECT_EQ (juce::String ("Slider,Progress Dialog,MessageDialog"), stack());
    EXPECT_EQ (answer, topMessage());
    MessageLoopWait::runPostedMessages (2000);
    EXPECT_EQ (0, failuresSince (duringRun)) << statuses.statuses().joinIntoString (",");
    // Closes the message first, which leaves the Progress Dialog on top when the held run is let
    // go.
    controller.goBack (false);
    settle (controller);
    server.hold (false);
    ASSERT_TRUE (stackBecomes ("Slider,Ok/Cancel Dialog", failed)) << stack();
    // Exactly one failure: the run's own. The refused request adds none.
    EXPECT_EQ (1, failuresSince (duringRun)) << statuses.statuses().joinIntoString (",");
}

TEST_F (FirmwareUpdatePromptsTest, AnUpdateIsOfferedOverUsbAndExplainedOverMidi)
{
    app.setCommType (SerialCommType);
    connectWithOlderFirmware();
    auto* prompt = topContext();
    ASSERT_NE (nullptr, prompt);
    EXPECT_EQ (juce::String ("Firmware Update Available"), prompt->getTitle());
    EXPECT_EQ (juce::String ("GET IT"), prompt->getOkButtonText());
    EXPECT_EQ (juce::String ("NOT RIGHT NOW"), prompt->getCancelButtonText());
    // GET IT leaves the prompt on the stack, where the notice of a first launch then opens over
    // it.
    EXPECT_EQ (NavigateOutProperty::dontGoBack, controller.getTopView()->viewProperties.getNavigateOut());

    // Going home removes the USB prompt, so the dialog found afterwards can only be the MIDI one.
    controller.navigateHome ("Slider");
    settle (controller);
    app.setCommType (MidiCommType);
    // A version other than 1.0.9, because a ValueTree reports a property only when its value
    // changes; 1.0.8 is still older than the feed's 1.1.0.
    link.setFirmwareVersion ("1.0.8", false);
    MessageLoopWait::runPostedMessages (5000);
    settle (controller);
    prompt = topContext();
    ASSERT_NE (nullptr, prompt);
    EXPECT_EQ (juce::String ("Firmware Update Available|Connect Lumo to the desktop app via USB to update.|DISMISS|-"),
               shown());
}

// Two reasons for silence: an older version during onboarding, and on the home screen a version
// equal to the feed's. The change from 1.0.9 to 1.1.0 does reach the prompts, but equal is not
// newer.
TEST_F (FirmwareUpdatePromptsTest, NoPromptOverAnOnboardingViewOrWithoutANewerVersion)
{
    controller.navigateHome ("PowerOnView");
    settle (controller);
    connectWithOlderFirmware();
    EXPECT_EQ (nullptr, topContext());

    controller.navigateHome ("Slider");
    settle (controller);
    link.setFirmwareVersion ("1.1.0", false);
    MessageLoopWait::runPostedMessages (5000);
    settle (controller);
    EXPECT_EQ (nullptr, topContext());
}

TEST_F (FirmwareUpdatePromptsTest, EachEndOfAnUpdateShowsItsResultWithItsButtons)
{
    // One row: the status reported, the link state at that moment, the text expected from shown(),
    // and the navigation rule expected on the dialog.
    struct Case
    {
        const char* status;
        CommProperties::ConnectionStatus link;
        const char* shows;
        NavigateOutProperty::Id okRule;
    };
    // The link state is varied for the failure alone: with a connection it offers RETRY and does
    // not go back by itself, without one it asks the user to reconnect and has just OK.
    const Case cases[] = {
        { "Upload Failed", CommProperties::Connected, "Firmware Update Failed||RETRY|CANCEL",
          NavigateOutProperty::dontGoBack },
        { "Upload Failed", CommProperties::NotConnected,
          "Firmware Update Failed|Please reconnect to your Lumo and retry.|OK|-", NavigateOutProperty::goBackTwice },
        { "Upload Successful", CommProperties::Connected, "Firmware Update Successful||OK|-",
          NavigateOutProperty::goBackTwice },
        { "Upload Canceled", CommProperties::Connected, "Firmware Update Canceled||OK|-",
          NavigateOutProperty::goBackTwice },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.shows);
        // Each row starts from the home screen, because a dialog left by the row before would be
        // on top and can suppress the next result, as the end of this test shows.
        controller.navigateHome ("Slider");
        settle (controller);
        link.setConnectionStatus (c.link, false);
        // Calls the handler directly, so no service run is needed to produce the status.
        prompts->handleFirmwareUploadStatusChange (c.status);
        settle (controller);
        EXPECT_EQ (juce::String (c.shows), shown());
        ASSERT_NE (nullptr, controller.getTopView());
        EXPECT_EQ (c.okRule, controller.getTopView()->viewProperties.getNavigateOut());
    }

    // A success while an OK/Cancel dialog is on top shows nothing more.
    const auto* before = controller.getTopView();
    // The dialog of the last row, the canceled update, is still on top; the same view pointer
    // afterwards proves that it was neither replaced nor covered.
    prompts->handleFirmwareUploadStatusChange ("Upload Successful");
    settle (controller);
    EXPECT_EQ (before, controller.getTopView());
}

// Walks one stack through GET IT, the notice's OK, RETRY, CANCEL and DISMISS, so each step starts
// from what the previous button left.
TEST_F (FirmwareUpdatePromptsTest, EveryButtonOfThePromptsLeavesTheStackItsUpdateNeeds)
{
    // The feed offers 1.1.0 without a package: every update fails, over USB.
    app.setCommType (SerialCommType);
    connectWithOlderFirmware();
    ASSERT_TRUE (stackBecomes ("Slider,Ok/Cancel Dialog")) << stack();

    // GET IT: the one-time notice over the prompt; after its OK the update
    // runs, and its failure unwinds the progress and the prompt under it.
    const juce::String failed ("Firmware Update Failed||RETRY|CANCEL");
    // This is the first launch since the run count was reset, so the notice comes up before the
    // update.
    press (true);
    ASSERT_TRUE (stackBecomes ("Slider,Ok/Cancel Dialog,Ok/Cancel Dialog",
                               "Firmware Update|If macOS requests permission to access files \non a removable volume, "
                               "please select 'OK'.|OK|-"))
        << stack() << " " << shown();
    press (true);
    // The text is needed as well as the names: right after OK the stack can read the same with the
    // prompt on top and the service still idle, before the delayed start.
    ASSERT_TRUE (stackBecomes ("Slider,Ok/Cancel Dialog", failed)) << stack() << " " << shown();

    // RETRY: the retried update shows its progress until it ends.
    press (true);
    // Only the first launch shows the notice, so RETRY leads straight to the progress view, which
    // is there as soon as press() returns.
    EXPECT_EQ (juce::String ("Slider,Ok/Cancel Dialog,Progress Dialog"), stack());
    ASSERT_TRUE (stackBecomes ("Slider,Ok/Cancel Dialog", failed)) << stack();

    // CANCEL closes the result.
    press (false);
    EXPECT_TRUE (stackBecomes ("Slider")) << stack();

    // DISMISS, over MIDI, closes the prompt.
    app.setCommType (MidiCommType);
    // Differs from the 1.0.9 set before, so the change is reported and the prompt for MIDI opens.
    link.setFirmwareVersion ("1.0.8", false);
    ASSERT_TRUE (
        stackBecomes ("Slider,Ok/Cancel Dialog",
                      "Firmware Update Available|Connect Lumo to the desktop app via USB to update.|DISMISS|-"))
        << stack();
    // DISMISS is the dialog's OK button under another text; Cancel is hidden here.
    press (true);
    EXPECT_TRUE (stackBecomes ("Slider")) << stack();
}

// Onboarding holds back the ordinary offer, but not this one. The test sets no firmware version
// and does not read the feed itself: the DfuMode status alone brings up the prompt.
TEST_F (FirmwareUpdatePromptsTest, AnInstrumentInItsBootloaderIsOfferedTheUpdateEvenDuringOnboarding)
{
    controller.navigateHome ("PowerOnView");
    settle (controller);
    app.setCommType (SerialCommType);
    link.setConnectionStatus (CommProperties::DfuMode, false);
    MessageLoopWait::runPostedMessages (5000);
    settle (controller);
    auto* prompt = topContext();
    ASSERT_NE (nullptr, prompt);
    EXPECT_EQ (juce::String ("GET IT"), prompt->getOkButtonText());
}
