#include "ui/firmware/FirmwareUpdatePrompts.h"

#include "firmware/FirmwareUpdateFeed.h"
#include "firmware/FirmwareUpdaterService.h"
#include "foundation/TemporaryHome.h"
#include "support/LoopbackHttpServer.h"
#include "support/MessageLoopWait.h"
#include "ui/framework/DialogTestSupport.h"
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

    /** What the dialog on top shows: its title and description, and the text
        of each visible button ("-" for a hidden one). */
    juce::String shown()
    {
        auto* dialog = dynamic_cast<OkCancelDialogWithContext*> (controller.getTopView());
        auto* content = dialog != nullptr ? dynamic_cast<OkCancelDialogWithContextContent*> (dialog->getDialogContent())
                                          : nullptr;
        if (content == nullptr || topContext() == nullptr)
            return "no dialog";
        auto button = [] (juce::Button& b) { return b.isVisible() ? b.getButtonText() : juce::String ("-"); };
        return context.getTitle() + "|" + context.getDescription() + "|" + button (content->getOkButton()) + "|"
               + button (content->getCancelButton());
    }

    void press (bool ok)
    {
        auto* dialog = dynamic_cast<OkCancelDialogWithContext*> (controller.getTopView());
        ASSERT_NE (nullptr, dialog);
        auto* content = dynamic_cast<OkCancelDialogWithContextContent*> (dialog->getDialogContent());
        ASSERT_NE (nullptr, content);
        // At once, not posted as triggerClick is: what the click opens is
        // on the stack when this returns.
        auto& button = ok ? content->getOkButton() : content->getCancelButton();
        ASSERT_TRUE (button.isVisible() && button.onClick != nullptr);
        button.onClick();
        settle (controller);
    }

    juce::String stack() const { return stackNames (controller).joinIntoString (","); }

    /** Waits until the view stack reads names (joined by ",") with a dialog
        on top that shows top, when given, and the update service is idle. */
    bool stackBecomes (const juce::String& names, const juce::String& top = {}, int timeoutMs = 20000)
    {
        return MessageLoopWait::until (
            [&]
            {
                settle (controller);
                auto* service = FirmwareUpdaterService::findInstance();
                return stack() == names && (top.isEmpty() || shown() == top)
                       && (service == nullptr || !service->isThreadRunning());
            },
            timeoutMs);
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
    EXPECT_EQ (juce::String ("Firmware Update Available|Connect Lumo to the desktop app via USB to update.|DISMISS|-"),
               shown());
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

TEST_F (FirmwareUpdatePromptsTest, EachEndOfAnUpdateShowsItsResultWithItsButtons)
{
    struct Case
    {
        const char* status;
        CommProperties::ConnectionStatus link;
        const char* shows;
        NavigateOutProperty::Id okRule;
    };
    const Case cases[] = {
        { "Upload Failed", CommProperties::Connected, "Firmware Update Failed||RETRY|CANCEL", NavigateOutProperty::dontGoBack },
        { "Upload Failed", CommProperties::NotConnected, "Firmware Update Failed|Please reconnect to your Lumo and retry.|OK|-",
          NavigateOutProperty::goBackTwice },
        { "Upload Successful", CommProperties::Connected, "Firmware Update Successful||OK|-", NavigateOutProperty::goBackTwice },
        { "Upload Canceled", CommProperties::Connected, "Firmware Update Canceled||OK|-", NavigateOutProperty::goBackTwice },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.shows);
        controller.navigateHome ("Slider");
        settle (controller);
        link.setConnectionStatus (c.link, false);
        prompts->handleFirmwareUploadStatusChange (c.status);
        settle (controller);
        EXPECT_EQ (juce::String (c.shows), shown());
        ASSERT_NE (nullptr, controller.getTopView());
        EXPECT_EQ (c.okRule, controller.getTopView()->viewProperties.getNavigateOut());
    }

    // A success while an OK/Cancel dialog is on top shows nothing more.
    const auto* before = controller.getTopView();
    prompts->handleFirmwareUploadStatusChange ("Upload Successful");
    settle (controller);
    EXPECT_EQ (before, controller.getTopView());
}

TEST_F (FirmwareUpdatePromptsTest, EveryButtonOfThePromptsLeavesTheStackItsUpdateNeeds)
{
    // The feed offers 1.1.0 without a package: every update fails, over USB.
    app.setCommType (SerialCommType);
    connectWithOlderFirmware();
    ASSERT_TRUE (stackBecomes ("Slider,Ok/Cancel Dialog")) << stack();

    // GET IT: the one-time notice over the prompt; after its OK the update
    // runs, and its failure unwinds the progress and the prompt under it.
    const juce::String failed ("Firmware Update Failed||RETRY|CANCEL");
    press (true);
    ASSERT_TRUE (stackBecomes ("Slider,Ok/Cancel Dialog,Ok/Cancel Dialog",
                               "Firmware Update|If macOS requests permission to access files \non a removable volume, "
                               "please select 'OK'.|OK|-"))
        << stack() << " " << shown();
    press (true);
    ASSERT_TRUE (stackBecomes ("Slider,Ok/Cancel Dialog", failed))
        << stack() << " " << shown();

    // RETRY: the retried update shows its progress until it ends.
    press (true);
    EXPECT_EQ (juce::String ("Slider,Ok/Cancel Dialog,Progress Dialog"), stack());
    ASSERT_TRUE (stackBecomes ("Slider,Ok/Cancel Dialog", failed)) << stack();

    // CANCEL closes the result.
    press (false);
    EXPECT_TRUE (stackBecomes ("Slider")) << stack();

    // DISMISS, over MIDI, closes the prompt.
    app.setCommType (MidiCommType);
    link.setFirmwareVersion ("1.0.8", false);
    ASSERT_TRUE (stackBecomes ("Slider,Ok/Cancel Dialog",
                               "Firmware Update Available|Connect Lumo to the desktop app via USB to update.|DISMISS|-"))
        << stack();
    press (true);
    EXPECT_TRUE (stackBecomes ("Slider")) << stack();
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
