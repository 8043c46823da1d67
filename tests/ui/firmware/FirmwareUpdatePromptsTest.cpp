#include "ui/firmware/FirmwareUpdatePrompts.h"

#include "firmware/FirmwareUpdateFeed.h"
#include "firmware/FirmwareUpdaterService.h"
#include "foundation/TemporaryHome.h"
#include "support/LoopbackHttpServer.h"
#include "support/MessageLoopWait.h"
#include "ui/framework/DialogTestSupport.h"
#include "ui/framework/OkCancelDialogContext.h"
#include "ui/framework/OkCancelDialogWithContext.h"

#include <gtest/gtest.h>

using namespace DialogTestSupport;

namespace
{
/** The prompts over a view stack, with a service whose feed offers 1.1.0. */
struct FirmwareUpdatePromptsTest : ::testing::Test
{
    TemporaryHome home;
    juce::ValueTree persistent { "PavonaType" }, runtime { "PavonaType" };
    ViewController controller;
    CommProperties link;
    LumoAppProperties app;
    LoopbackHttpServer server;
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
        controller.navigateHome ("Slider");
        settle (controller);

        FirmwareUpdateFeed::setLoopbackHttpAllowedForTests (true);
        server.serve ("/feed.xml", "<rss><channel><item><enclosure version=\"1.1.0\"/></item></channel></rss>");
        auto& service = FirmwareUpdaterService::getInstance (home.getFolder().getChildFile ("UpdateUtilities"), {}, runtime);
        service.setFeedUrl (juce::URL (server.getBaseUrl() + "/feed.xml"));

        prompts = std::make_unique<FirmwareUpdatePrompts> (persistent, runtime);
        prompts->setViewController (&controller);
    }

    void TearDown() override
    {
        prompts.reset();
        FirmwareUpdaterService::deleteInstance();
        FirmwareUpdateFeed::setLoopbackHttpAllowedForTests (false);
    }

    /** The instrument connects with 1.0.9 once the feed has been read. */
    void connectWithOlderFirmware()
    {
        FirmwareUpdaterService::findInstance()->downloadAvailableUpdates();
        link.setConnectionStatus (CommProperties::Connected, false);
        link.setFirmwareVersion ("1.0.9", false);
        MessageLoopWait::runPostedMessages (5000);
        settle (controller);
    }

    OkCancelDialogContext* topContext()
    {
        auto* top = controller.getTopView();
        if (top == nullptr || top->viewProperties.getViewName() != OkCancelDialogWithContext::BrenvikViewName)
            return nullptr;
        context.wrap (top->viewProperties.valueTree);
        return &context;
    }

    OkCancelDialogContext context;
};
} // namespace

TEST_F (FirmwareUpdatePromptsTest, AnUpdateIsOfferedOverUsbAndExplainedOverMidi)
{
    app.setCommType (SerialCommType);
    connectWithOlderFirmware();
    auto* prompt = topContext();
    ASSERT_NE (nullptr, prompt);
    EXPECT_EQ (juce::String ("Firmware Update Available"), prompt->getTitle());
    EXPECT_EQ (juce::String ("GET IT"), prompt->getOkButtonText());
    EXPECT_EQ (juce::String ("NOT RIGHT NOW"), prompt->getCancelButtonText());
    EXPECT_EQ (NavigateOutProperty::dontGoBack, controller.getTopView()->viewProperties.getNavigateOut());

    controller.navigateHome ("Slider");
    settle (controller);
    app.setCommType (MidiCommType);
    link.setFirmwareVersion ("1.0.8", false);
    MessageLoopWait::runPostedMessages (5000);
    settle (controller);
    prompt = topContext();
    ASSERT_NE (nullptr, prompt);
    EXPECT_EQ (juce::String ("DISMISS"), prompt->getOkButtonText());
    EXPECT_EQ (juce::String ("Connect Lumo to the desktop app via USB to update."), prompt->getDescription());
    EXPECT_FALSE ((bool)prompt->getCancelFunction());
}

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

TEST_F (FirmwareUpdatePromptsTest, AFailedUpdateOffersARetryOnlyWhileConnected)
{
    link.setConnectionStatus (CommProperties::Connected, false);
    prompts->handleFirmwareUploadStatusChange ("Upload Failed");
    settle (controller);
    auto* result = topContext();
    ASSERT_NE (nullptr, result);
    EXPECT_EQ (juce::String ("Firmware Update Failed"), result->getTitle());
    EXPECT_EQ (juce::String ("RETRY"), result->getOkButtonText());
    EXPECT_EQ (juce::String ("CANCEL"), result->getCancelButtonText());
    EXPECT_EQ (NavigateOutProperty::goBackTwice, controller.getTopView()->viewProperties.getNavigateOut());

    link.setConnectionStatus (CommProperties::NotConnected, false);
    prompts->handleFirmwareUploadStatusChange ("Upload Failed");
    settle (controller);
    result = topContext();
    ASSERT_NE (nullptr, result);
    EXPECT_EQ (juce::String ("OK"), result->getOkButtonText());
    EXPECT_EQ (juce::String ("Please reconnect to your Lumo and retry."), result->getDescription());
    EXPECT_FALSE ((bool)result->getCancelFunction());

    // A success while an OK/Cancel dialog is on top shows nothing more.
    const auto* before = controller.getTopView();
    prompts->handleFirmwareUploadStatusChange ("Upload Successful");
    settle (controller);
    EXPECT_EQ (before, controller.getTopView());
}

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
