/*
 * Sets up one view controller and the property objects that feed its pages, all working on the
 * same two device trees, so a value written through a property object can be seen by the page on
 * top. Tests call openUpTo() to build a stack of pages, act on the page that top() returns, call
 * settle() and then compare stack(). The update service and its loopback feed are process-wide
 * state: a test switches them on only when it needs them, and the destructor clears them again.
 */
#pragma once

#include "HomeViewTestSupport.h"

#include "device/link/CommProperties.h"
#include "firmware/FirmwareUpdateFeed.h"
#include "firmware/FirmwareUpdaterService.h"
#include "foundation/LumoAppProperties.h"
#include "foundation/UiProperties.h"
#include "support/DialogTestSupport.h"
#include "support/LoopbackHttpServer.h"
#include "support/TemporaryHome.h"
#include "ui/firmware/FirmwareUpdateLauncher.h"
#include "ui/framework/OkCancelDialogWithContext.h"
#include "ui/home/ConnectDeviceView.h"
#include "ui/home/FirmwareUpdateView.h"
#include "ui/home/PowerOnView.h"

#include <gtest/gtest.h>

/** The three onboarding pages, real, in a view controller of the main
    window's size on the display, over the device trees; "Slider" and the
    dialogs stand in as test views. The update service is made on request,
    with a feed whose newest firmware is 1.1.0. */
struct OnboardingTestFixture : ::testing::Test
{
    OnboardingTestFixture()
    {
        app.wrapOrCreate (persistent);
        link.wrapOrCreate (runtime);
        /* The link and the interface properties share the runtime tree, while the application
           properties live in the persistent one. */
        ui.wrapOrCreate (runtime);
        DialogTestSupport::prepare (controller);
        HomeViewTestSupport::registerView<PowerOnView> (controller, PowerOnView::BrenvikViewName);
        HomeViewTestSupport::registerView<ConnectDeviceView> (controller, ConnectDeviceView::BrenvikViewName);
        HomeViewTestSupport::registerView<FirmwareUpdateView> (controller, FirmwareUpdateView::BrenvikViewName);
        HomeViewTestSupport::registerView<OkCancelDialogWithContext> (controller,
                                                                      OkCancelDialogWithContext::BrenvikViewName);
        /* A ValueTree is a handle to shared data, so the controller gets the same trees that the
           property objects write to, not copies. */
        controller.persistentDeviceTree = persistent;
        controller.runtimeDeviceTree = runtime;
    }

    ~OnboardingTestFixture() override
    {
        /* The pages leave first, then the launcher and the service. All of this happens in the
           destructor's body, while the trees, the server and the temporary folder that they were
           given still exist. */
        controller.navigateHome ("Slider");
        FirmwareUpdateLauncher::launcher.reset();
        FirmwareUpdaterService::deleteInstance();
        FirmwareUpdateFeed::setLoopbackHttpAllowedForTests (false);
    }

    /** The process-wide update service, having read a feed offering 1.1.0. */
    void makeUpdateServiceWithNewestFirmware()
    {
        /* The feed address points at the loopback server, so loopback HTTP has to be allowed
           before the service is told to read it. */
        FirmwareUpdateFeed::setLoopbackHttpAllowedForTests (true);
        server.serve ("/feed.xml", "<rss><channel><item><enclosure version=\"1.1.0\"/></item></channel></rss>");
        auto& service =
            FirmwareUpdaterService::getInstance (home.getFolder().getChildFile ("UpdateUtilities"), {}, runtime);
        service.setFeedUrl (juce::URL (server.getBaseUrl() + "/feed.xml"));
        service.downloadAvailableUpdates();
        /* The versions are read right after the download call, with no message loop in between. A
           failed ASSERT leaves only this helper, and the calling test carries on. */
        ASSERT_EQ (service.getAvailableVersions(), juce::StringArray ("1.1.0"));
    }

    /** Shows the pages from the power-on page up to the named one. */
    void openUpTo (const juce::String& name)
    {
        /* Starting from home drops whatever an earlier call left. For the firmware page, two
           rounds open the connect page and then the firmware page; for the power-on page the loop
           stops before opening anything. */
        controller.navigateHome (PowerOnView::BrenvikViewName);
        for (const auto& page : { ConnectDeviceView::BrenvikViewName, FirmwareUpdateView::BrenvikViewName })
        {
            if (DialogTestSupport::topName (controller) == name)
                break;
            DialogTestSupport::open (controller, page);
        }
        settle();
    }

    /* The posted messages may start new view changes, so the controller is settled once before
       them and once after. */
    void settle()
    {
        DialogTestSupport::settle (controller);
        MessageLoopWait::runPostedMessages (5000);
        DialogTestSupport::settle (controller);
    }

    template <typename View>
    View& top()
    {
        /* The cast is dynamic, so View may also be a shared base such as OnboardingView. On a
           mismatch the failure message names the view that is really on top. */
        auto* view = dynamic_cast<View*> (controller.getTopView());
        EXPECT_NE (view, nullptr) << DialogTestSupport::topName (controller);
        return *view;
    }

    juce::StringArray stack() const { return DialogTestSupport::stackNames (controller); }

    TemporaryHome home;
    juce::ValueTree persistent { "PavonaType" }, runtime { "PavonaType" };
    LumoAppProperties app;
    CommProperties link;
    UiProperties ui;
    LoopbackHttpServer server;
    /* Declared last and so destroyed first, while the trees that its views use are still there. */
    ViewController controller;
};
