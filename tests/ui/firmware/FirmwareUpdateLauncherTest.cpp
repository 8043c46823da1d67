/*
 * Exercises the start of firmware updates through the process-wide service: the one-time notice, a
 * file launch replacing a pending one, a request refused during a run, release at shut-down and
 * the recovery error dialog. The fixture joins a view stack, a runtime tree and the service, and
 * the tests read the outcome from the top view's properties, the progressMessage property,
 * recorded statuses and log lines. The launcher, its run count and the service are shared by the
 * whole process, so SetUp resets the count and TearDown removes the other two. Dialogs and timers
 * depend on the message loop, so the tests pump it before they check.
 */
#include "ui/firmware/FirmwareUpdateLauncher.h"
#include "ui/firmware/FirmwareNotices.h"

#include "device/link/CommProperties.h"
#include "device/state/LumoDeviceProperties.h"
#include "firmware/FirmwareUpdateFeed.h"
#include "firmware/FirmwareUpdaterService.h"
#include "firmware/PavonaRecoveryUtility.h"
#include "support/DialogTestSupport.h"
#include "support/FirmwareStatusRecorder.h"
#include "support/LogLineRecorder.h"
#include "support/LoopbackHttpServer.h"
#include "support/MessageLoopWait.h"
#include "support/TemporaryHome.h"
#include "ui/framework/MessageDialog.h"
#include "ui/framework/MessageDialogProperties.h"
#include "ui/framework/OkCancelDialogContext.h"
#include "ui/framework/OkCancelDialogWithContext.h"
#include "ui/framework/OkCancelDialogWithContextContent.h"

#include <gtest/gtest.h>

using namespace DialogTestSupport;

namespace
{
/** A view controller with the dialogs the launcher opens, over the home
    screen, and the process-wide update service on a runtime device tree. */
struct FirmwareUpdateLauncherTest : ::testing::Test
{
    TemporaryHome home;
    juce::ValueTree runtime { "PavonaType" };
    ViewController controller;
    // Made in SetUp on the runtime tree. As a later member it is destroyed before that tree and
    // the controller.
    std::unique_ptr<FirmwareStatusRecorder> recorder;
    LumoDeviceProperties state { LumoDeviceProperties::LumoDevicePropertiesId };

    void SetUp() override
    {
        CommProperties link;
        link.wrapOrCreate (runtime);
        // The device node has to be in the runtime tree before state wraps it, because
        // progressMessage() reads the property from the node that state holds.
        runtime.appendChild (juce::ValueTree (LumoDeviceProperties::LumoDevicePropertiesId), nullptr);
        state.wrap (runtime);
        recorder = std::make_unique<FirmwareStatusRecorder> (runtime);
        // The service works in a folder of the temporary home and on this test's tree. TearDown
        // deletes the instance, so the next test makes one on its own folder and tree.
        FirmwareUpdaterService::getInstance (home.getFolder().getChildFile ("UpdateUtilities"), {}, runtime);
        // With the count at zero, the next launch is the first of the run and asks for the notice,
        // whatever earlier tests in the process have launched.
        FirmwareUpdateLauncher::resetRunCountForTests();

        prepare (controller);
        // One factory serves both views. It captures the name by value because the controller
        // calls it after the loop variable is gone.
        for (const auto& name : { OkCancelDialogWithContext::BrenvikViewName, MessageDialog::BrenvikViewName })
            controller.registerView (name,
                                     [name] (const juce::ValueTree& p, const juce::ValueTree& a,
                                             const juce::ValueTree& b) -> std::unique_ptr<BrenvikView>
                                     {
                                         if (name == MessageDialog::BrenvikViewName)
                                             return std::make_unique<MessageDialog> (p, a, b);
                                         return std::make_unique<OkCancelDialogWithContext> (p, a, b);
                                     });
        controller.navigateHome ("Slider");
        settle (controller);
    }

    void TearDown() override
    {
        // The launcher goes before the service, so no pending request is left when the service is
        // deleted.
        FirmwareUpdateLauncher::launcher.reset();
        FirmwareUpdaterService::deleteInstance();
    }

    // Gives an empty name for an empty stack, so a comparison fails with a readable message
    // instead of following a null pointer.
    juce::String topViewName() const
    {
        auto* top = controller.getTopView();
        return top != nullptr ? top->viewProperties.getViewName() : juce::String();
    }

    // A property that was never set reads as empty text, which the tests take as "no progress
    // shown".
    juce::String progressMessage() const { return state.valueTree.getProperty ("progressMessage").toString(); }

    // Looks through all statuses recorded so far, not just the last, so a short-lived status still
    // counts. It marks an update that reads the feed; a launch with files is expected to leave it
    // false.
    bool serviceAskedForUpdate() const { return recorder->statuses().contains ("Downloading Update Info"); }
};
} // namespace

// Follows the first launch from the notice through OK and the delay to the service, then checks
// that a launcher exists after a second launch that has neither controller nor port.
TEST_F (FirmwareUpdateLauncherTest, TheFirstLaunchWaitsForTheNoticesOk)
{
    FirmwareUpdateLauncher::launch (&controller, runtime, "/dev/ttyACM0", nullptr);
    settle (controller);

    ASSERT_EQ (OkCancelDialogWithContext::BrenvikViewName, topViewName());
    OkCancelDialogContext notice;
    notice.wrap (controller.getTopView()->viewProperties.valueTree);
    EXPECT_EQ (juce::String ("Firmware Update"), notice.getTitle());
    EXPECT_EQ (
        juce::String ("If macOS requests permission to access files \non a removable volume, please select 'OK'."),
        notice.getDescription());
    EXPECT_EQ (juce::String ("OK"), notice.getOkButtonText());
    // The missing cancel function goes with the hidden Cancel button checked further down: the
    // notice can only be confirmed.
    EXPECT_FALSE ((bool) notice.getCancelFunction());

    // Nothing is asked of the service before OK.
    MessageLoopWait::pumpFor (1500);
    // The 1500 ms pumped before this exceed the delay of about a second between OK and the start,
    // so a launch that did not wait for OK would show up here.
    EXPECT_FALSE (serviceAskedForUpdate());
    EXPECT_TRUE (progressMessage().isEmpty());

    auto* dialog = dynamic_cast<OkCancelDialogWithContext*> (controller.getTopView());
    ASSERT_NE (nullptr, dialog);
    auto* content = dynamic_cast<OkCancelDialogWithContextContent*> (dialog->getDialogContent());
    ASSERT_NE (nullptr, content);
    EXPECT_FALSE (content->getCancelButton().isVisible());
    // Taken before the click, so the measured time covers the whole delay, including the posting
    // of the click itself.
    const auto pressed = juce::Time::getMillisecondCounterHiRes();
    content->getOkButton().triggerClick();

    ASSERT_TRUE (MessageLoopWait::until ([&] { return progressMessage() == "Updating Firmware"; }, 10000));
    // JUCE timers may fire a little early on a busy machine: about a second.
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - pressed, 750.0);
    EXPECT_TRUE (MessageLoopWait::until ([&] { return serviceAskedForUpdate(); }, 10000));

    // Later launches of the run start at once, without the notice.
    FirmwareUpdateLauncher::launch (nullptr, runtime, {}, nullptr);
    EXPECT_TRUE (FirmwareUpdateLauncher::launcher != nullptr);
}

TEST_F (FirmwareUpdateLauncherTest, ALaunchWithFilesIsAFileUpdateAndAReplacedRequestIsNeverStarted)
{
    LogLineRecorder log;
    // The file exists but holds only the letter x, so the service has something to open and a
    // reason to refuse it.
    const auto file = home.getFolder().getChildFile ("notes.txt");
    ASSERT_TRUE (file.replaceWithText ("x"));
    const juce::Array<juce::File> files { file };

    FirmwareUpdateLauncher::launch (&controller, runtime, {}, nullptr);
    settle (controller);
    // A second launch while the notice is open replaces the pending request;
    // not the first run any more, it starts at once.
    FirmwareUpdateLauncher::launch (&controller, runtime, {}, &files);
    // The log line appears when the service is handed the files, so a count of 1 proves that the
    // second launch started without OK on the notice.
    EXPECT_TRUE (MessageLoopWait::until ([&] { return log.count ("updateFromFiles:") == 1; }, 5000));
    // The service refused the file: the refusal is the result, and no
    // progress is shown for a request that was never taken.
    EXPECT_TRUE (recorder->waitForLast ("Upload Failed"));
    EXPECT_TRUE (progressMessage().isEmpty());

    // OK on the notice now acts on the pending request only if it has not started.
    auto* dialog = dynamic_cast<OkCancelDialogWithContext*> (controller.getTopView());
    // Not an assertion, because the notice need not be on top at this point. If it is, its OK must
    // not start anything again.
    if (dialog != nullptr)
        if (auto* content = dynamic_cast<OkCancelDialogWithContextContent*> (dialog->getDialogContent()))
            content->getOkButton().triggerClick();
    MessageLoopWait::pumpFor (1500);
    // The recorder counts from the start of the test, so still 1 means that OK did not repeat the
    // file update. The next check shows that the replaced port request never ran either.
    EXPECT_EQ (1, log.count ("updateFromFiles:"));
    EXPECT_FALSE (serviceAskedForUpdate());
}

TEST_F (FirmwareUpdateLauncherTest, ARequestRefusedDuringARunShowsNoProgressAndIsAnsweredOnce)
{
    // The start-up feed check hangs on a slow feed: the run goes on.
    LoopbackHttpServer server;
    FirmwareUpdateFeed::setLoopbackHttpAllowedForTests (true);
    server.serve ("/feed.xml", "<rss><channel></channel></rss>");
    // The answer to /feed.xml is held back until hold (false), which keeps the service thread
    // inside its run for as long as the test needs.
    server.hold (true);
    auto* service = FirmwareUpdaterService::findInstance();
    service->setFeedUrl (juce::URL (server.getBaseUrl() + "/feed.xml"));
    service->startFeedCheck();
    // Only once the request has reached the server is the run known to be under way; launching
    // earlier could meet an idle service.
    ASSERT_TRUE (MessageLoopWait::until ([&] { return server.getRequests().contains ("/feed.xml"); }, 10000));

    // Not the first launch of the run (that one asks for the notice first).
    FirmwareUpdateLauncher::launch (nullptr, runtime, {}, nullptr);
    // Asks twice to show that the second refusal does not stack another message dialog on the
    // first.
    for (int ask = 0; ask < 2; ++ask)
    {
        FirmwareUpdateLauncher::launch (&controller, runtime, "/dev/ttyACM0", nullptr);
        settle (controller);
    }
    // One answer saying why, no progress, and the run's status is its own.
    EXPECT_EQ (juce::String ("Slider,") + MessageDialog::BrenvikViewName, stackNames (controller).joinIntoString (","));
    MessageDialogProperties answer;
    answer.wrap (controller.getTopView()->viewProperties.valueTree);
    EXPECT_EQ (FirmwareUpdaterService::alreadyRunningText, answer.getMessage());
    EXPECT_TRUE (progressMessage().isEmpty());
    // Gives a late status time to arrive, since the next check expects that something did not
    // happen.
    MessageLoopWait::runPostedMessages (2000);
    EXPECT_FALSE (recorder->statuses().contains ("Upload Failed")) << recorder->statuses().joinIntoString (",");
    EXPECT_TRUE (
        service->getLogLines().joinIntoString ("\n").contains ("Unable to update - an update is already running"));

    // The run has to end before TearDown deletes the service, and it can only end once the held
    // answer goes out.
    server.hold (false);
    EXPECT_TRUE (MessageLoopWait::until ([&] { return ! service->isThreadRunning(); }, 30000));
    FirmwareUpdateFeed::setLoopbackHttpAllowedForTests (false);
}

TEST_F (FirmwareUpdateLauncherTest, ReleasingAtShutDownLetsGoOfThePendingRequestsTrees)
{
    FirmwareUpdateLauncher::launch (&controller, runtime, "/dev/ttyACM0", nullptr);
    settle (controller);
    ASSERT_NE (nullptr, FirmwareUpdateLauncher::launcher);
    // Read while the request waits behind the notice. A ValueTree's reference count covers every
    // handle to the same node, so a count of 7 here must be 6 after release(): the launcher's one
    // handle is gone and no other was added.
    const auto held = runtime.getReferenceCount();
    FirmwareUpdateLauncher::release();
    EXPECT_EQ (nullptr, FirmwareUpdateLauncher::launcher);
    EXPECT_EQ (held - 1, runtime.getReferenceCount());
}

// Opens the dialog for each mode in turn and reads type and text back from the top view, so both
// modes are held to the same view, the same error type and the same explanation.
TEST_F (FirmwareUpdateLauncherTest, BothRecoveryModesShowTheSameErrorMessage)
{
    PavonaRecoveryUtility::useNoImagesForTests();
    for (const auto mode : { RecoveryMode::bootloaderVolume, RecoveryMode::fallbackVolume })
    {
        displayRecoveryDialog (&controller, mode);
        settle (controller);
        ASSERT_EQ (MessageDialog::BrenvikViewName, topViewName());
        MessageDialogProperties message;
        message.wrap (controller.getTopView()->viewProperties.valueTree);
        EXPECT_EQ (MessageDialogProperties::error, message.getDialogType());
        // This build carries no recovery images, and says so.
        EXPECT_TRUE (message.getMessage().contains ("no recovery images")) << message.getMessage();
    }
    PavonaRecoveryUtility::useImagesForTests ({}, {});
}
