/*
 * Checks the three onboarding pages through one shared base class, OnboardingView: their look,
 * their layout at several sizes, and the ways from one page to the next. Most tests walk a table,
 * open the page with openUpTo(), act on it and compare either its parts or the names on the view
 * stack. Pages change in two ways here, by real clicks at a button's position and by a firmware
 * version that arrives from another thread through the message queue. Both need settle() before
 * the stack is read, because the change happens later than the call that causes it.
 */
#include "OnboardingTestFixture.h"

#include "foundation/MessageThreadPoster.h"
#include "ui/framework/OkCancelDialogContext.h"

#include <thread>

using namespace HomeViewTestSupport;
using OnboardingViews = OnboardingTestFixture;

TEST_F (OnboardingViews, EachPageShowsItsStepTitleTextColoursAndArrows)
{
    const struct
    {
        juce::String page, step, title, text;
        juce::Colour textColour, background;
        // The arrows follow the page's place in the row: the first page has no previous arrow and
        // the last has no next one. Only the first page lacks a block.
        bool blackCross, previous, next, block;
    } pages[] = {
        { PowerOnView::BrenvikViewName, "STEP 01", "Power On", PowerOnView::text, juce::Colours::black,
          juce::Colour (0xff19dcb4), true, false, true, false },
        { ConnectDeviceView::BrenvikViewName, "STEP 02", "Connect Device", ConnectDeviceView::text,
          juce::Colours::white, juce::Colour (0xff5028f5), false, true, true, true },
        { FirmwareUpdateView::BrenvikViewName, "STEP 03", "Update Available", FirmwareUpdateView::text,
          juce::Colours::black, juce::Colour (0xffffa019), true, true, false, true },
    };
    for (const auto& p : pages)
    {
        openUpTo (p.page);
        auto& page = top<OnboardingView>();
        SCOPED_TRACE (p.page.toStdString());
        EXPECT_EQ (page.getStepLabel().getText(), p.step);
        // The step label uses the page's text colour at alpha 0x78, which is 120 of 255 or about
        // 47 percent, so it looks fainter than the title below it.
        EXPECT_EQ (page.getStepLabel().findColour (juce::Label::textColourId),
                   p.textColour.withAlpha ((juce::uint8) 0x78));
        EXPECT_EQ (page.getTitleLabel().getText(), p.title);
        EXPECT_EQ (page.getTitleLabel().findColour (juce::Label::textColourId), p.textColour);
        EXPECT_EQ (page.getTextBox().getText(), p.text);
        EXPECT_TRUE (page.getTextBox().isReadOnly());
        EXPECT_EQ (page.getBackgroundColour(), p.background);
        // This has to be an ASSERT, because the next line dereferences the image.
        ASSERT_NE (page.getCloseButton().getNormalImage(), nullptr);
        const auto cross = glyphBrightness (*page.getCloseButton().getNormalImage());
        // The cross must be clearly dark or clearly light. A brightness between 0.2 and 0.8, say
        // 0.5, fails for both kinds of page.
        EXPECT_TRUE (p.blackCross ? cross < 0.2f : cross > 0.8f) << "cross brightness " << cross;
        EXPECT_EQ (page.getPrevButton().isVisible(), p.previous);
        EXPECT_EQ (page.getNextButton().isVisible(), p.next);
        EXPECT_EQ (page.isBlockButtonVisible(), p.block);
    }
}

TEST_F (OnboardingViews, BandsAreCutFromTheTopAndSqueezedOnASmallWindow)
{
    using R = juce::Rectangle<int>;
    // The expected boxes are centred on the window. At a width of 500 the column of 325 starts at
    // (500 - 325) / 2 = 87.5; components have whole-pixel bounds and land on 88, while the block
    // area is a float rectangle and keeps 87.5. The image, 235 wide, starts at 132.5 and lands on
    // 133.
    const struct
    {
        juce::String page;
        int width, height;
        R close, image, step, title, text, previous, next;
        juce::Rectangle<float> block;
    } cases[] = {
        // The main window: everything fits on the power-on page.
        { PowerOnView::BrenvikViewName,
          975,
          665,
          R (1, 9, 38, 38),
          R (370, 81, 235, 235),
          R (325, 364, 325, 16),
          R (325, 396, 325, 38),
          R (325, 449, 325, 90),
          R (325, 590, 50, 50),
          R (600, 590, 50, 50),
          {} },
        // A block page needs 709 pixels: at 665 the arrow row has 6 left and
        // the arrows, keeping their size, stay centred on it.
        { ConnectDeviceView::BrenvikViewName,
          975,
          665,
          R (1, 9, 38, 38),
          R (370, 81, 235, 235),
          R (325, 364, 325, 16),
          R (325, 396, 325, 38),
          R (325, 449, 325, 90),
          R (325, 612, 50, 50),
          R (600, 612, 50, 50),
          { 325.0f, 574.0f, 325.0f, 60.0f } },
        { FirmwareUpdateView::BrenvikViewName,
          500,
          800,
          R (1, 9, 38, 38),
          R (133, 81, 235, 235),
          R (88, 364, 325, 16),
          R (88, 396, 325, 38),
          R (88, 449, 325, 90),
          R (88, 725, 50, 50),
          R (363, 725, 50, 50),
          { 87.5f, 574.0f, 325.0f, 60.0f } },
        // Too low for the title: the bands below are empty and their
        // elements, keeping their size, stay centred on them.
        { PowerOnView::BrenvikViewName,
          325,
          400,
          R (1, 9, 38, 38),
          R (45, 81, 235, 235),
          R (0, 364, 325, 16),
          R (0, 379, 325, 38),
          R (0, 355, 325, 90),
          R (0, 375, 50, 50),
          R (275, 375, 50, 50),
          {} },
    };
    // The arrow row ends 25 pixels above the bottom: 665 - 25 - 50 gives y 590 on the power-on
    // page. Under a block that ends at 634 only 634 to 640 is left, with its centre at 637, so
    // arrows 50 high start at 612. At a height of 400 the title band is just 396 to 400, so a
    // title 38 high centred on 398 starts at 379.
    for (const auto& c : cases)
    {
        openUpTo (c.page);
        auto& page = top<OnboardingView>();
        // The page itself is resized, not the controller. JUCE lays a component out within
        // setSize(), so the bounds can be read at once without settling.
        page.setSize (c.width, c.height);
        SCOPED_TRACE ((c.page + " " + juce::String (c.width) + "x" + juce::String (c.height)).toStdString());
        EXPECT_EQ (page.getCloseButton().getBounds(), c.close);
        EXPECT_EQ (page.getDrawable().getBounds(), c.image);
        EXPECT_EQ (page.getStepLabel().getBounds(), c.step);
        EXPECT_EQ (page.getTitleLabel().getBounds(), c.title);
        EXPECT_EQ (page.getTextBox().getBounds(), c.text);
        EXPECT_EQ (page.getPrevButton().getBounds(), c.previous);
        EXPECT_EQ (page.getNextButton().getBounds(), c.next);
        // A page without a block must report the default, empty rectangle, which is what {} in the
        // table stands for.
        EXPECT_EQ (page.getBlockArea(), c.block);
    }
}

TEST_F (OnboardingViews, ArrowsAndTheCrossMoveBetweenThePagesByClicks)
{
    OnScreen screen (controller);
    // Takes a pointer to the getter instead of a button, because the page on top changes from step
    // to step and is looked up anew for each click. The click goes to a position, so for a hidden
    // button it lands on the page where the button would be.
    const auto clickOn = [this] (juce::DrawableButton& (OnboardingView::*button)())
    {
        auto& page = top<OnboardingView>();
        const auto bounds = (page.*button)().getBounds();
        clickAt (page, bounds.getCentre());
        settle();
    };
    // Each step: where to click on the top page, then the stack.
    const struct
    {
        juce::DrawableButton& (OnboardingView::*button)();
        juce::StringArray stack;
    } steps[] = {
        { &OnboardingView::getPrevButton, { "PowerOnView" } }, // no previous arrow on the first page
        { &OnboardingView::getNextButton, { "PowerOnView", "ConnectDeviceView" } },
        { &OnboardingView::getPrevButton, { "PowerOnView" } },
        { &OnboardingView::getNextButton, { "PowerOnView", "ConnectDeviceView" } },
        // Not connected, no update information: home.
        { &OnboardingView::getNextButton, { "Slider" } },
    };
    controller.navigateHome (PowerOnView::BrenvikViewName);
    settle();
    int index = 0;
    // The steps build on each other: each one starts from the stack that the step before it left,
    // so their order matters.
    for (const auto& s : steps)
    {
        clickOn (s.button);
        EXPECT_EQ (stack(), s.stack) << "step " << index++;
    }

    // The last page has no next arrow; its cross goes home, as every page's does.
    for (const auto& page :
         { PowerOnView::BrenvikViewName, ConnectDeviceView::BrenvikViewName, FirmwareUpdateView::BrenvikViewName })
    {
        openUpTo (page);
        const auto before = stack();
        // Clicking where the missing arrow would be must leave the stack as it was. The cross is
        // clicked afterwards on the same page.
        if (page == FirmwareUpdateView::BrenvikViewName)
        {
            clickOn (&OnboardingView::getNextButton);
            EXPECT_EQ (stack(), before);
        }
        clickOn (&OnboardingView::getCloseButton);
        // The cross clears the whole stack, not just the top page: from the firmware page, three
        // views are replaced by "Slider" alone.
        EXPECT_EQ (stack(), juce::StringArray ("Slider")) << page;
    }
}

// With 1.1.0 as the newest version, a link that reports 1.0.9 leads on to the firmware page, and
// one that reports 1.1.0 leads home. Without a service there is nothing to compare with, so the
// page also goes home. A missing connection or a dialog on top keeps the page where it is.
TEST_F (OnboardingViews, AFirmwareVersionFromTheLinkMovesTheConnectPageOnOnlyWhenItIsOnTopAndConnected)
{
    const struct
    {
        const char* name;
        bool service, connected, covered;
        juce::String version;
        juce::StringArray stack;
    } cases[] = {
        { "older firmware", true, true, false, "1.0.9", { "PowerOnView", "ConnectDeviceView", "FirmwareUpdateView" } },
        { "newest firmware", true, true, false, "1.1.0", { "Slider" } },
        { "no update service", false, true, false, "1.0.9", { "Slider" } },
        { "not connected", true, false, false, "1.0.9", { "PowerOnView", "ConnectDeviceView" } },
        { "covered by a dialog",
          true,
          true,
          true,
          "1.0.9",
          { "PowerOnView", "ConnectDeviceView", "Ok/Cancel Dialog" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        if (c.service)
            makeUpdateServiceWithNewestFirmware();
        // A ValueTree tells its listeners about a property only when the value changes. Several
        // cases in a row use 1.0.9, so the version is emptied before the page opens; otherwise the
        // later write would go unnoticed.
        link.setFirmwareVersion ({}, false);
        link.setConnectionStatus (c.connected ? CommProperties::Connected : CommProperties::NotConnected, false);
        openUpTo (ConnectDeviceView::BrenvikViewName);
        if (c.covered)
            DialogTestSupport::open (controller, OkCancelDialogWithContext::BrenvikViewName, true);

        // The link's thread hands its write to the message thread.
        MessageThreadPoster linkThreadPoster;
        std::thread linkThread ([&] { linkThreadPoster.post ([&] { link.setFirmwareVersion (c.version, false); }); });
        // Joining only proves that the write was posted. It runs inside settle(), while the
        // variables that the lambdas hold by reference are still alive.
        linkThread.join();
        settle();
        // Shows that the version did arrive, so a stack that stayed the same means the page chose
        // to stay and not that the write was lost.
        EXPECT_EQ (link.getFirmwareVersion(), c.version);
        EXPECT_EQ (stack(), c.stack);

        if (c.covered)
        {
            // The page stays put once the dialog is gone.
            controller.goBack (false);
            settle();
            EXPECT_EQ (stack(), juce::StringArray ({ "PowerOnView", "ConnectDeviceView" }));
        }
        // The service is process-wide, so without this the case that needs no service would still
        // find the one from the case before it.
        FirmwareUpdaterService::deleteInstance();
    }
}

TEST_F (OnboardingViews, TheUpdateLinkLaunchesTheUpdateOnlyWhenANewerFirmwareExists)
{
    OnScreen screen (controller);
    FirmwareUpdateLauncher::resetRunCountForTests();
    makeUpdateServiceWithNewestFirmware();
    for (const auto* version : { "1.1.0", "1.0.9" })
    {
        // The version is in the tree before the page is opened and its link button clicked.
        link.setFirmwareVersion (version, false);
        openUpTo (FirmwareUpdateView::BrenvikViewName);
        click (top<FirmwareUpdateView>().getBlock().getLinkButton());
        settle();
    }
    // Only the older firmware opened the launcher's notice; the page stays below it.
    EXPECT_EQ (stack(),
               juce::StringArray ({ "PowerOnView", "ConnectDeviceView", "FirmwareUpdateView", "Ok/Cancel Dialog" }));
    OkCancelDialogContext notice;
    // "Ok/Cancel Dialog" is a general view name, so the title in the view's own properties is read
    // to tell that this one is the firmware notice.
    notice.wrap (controller.getTopView()->viewProperties.valueTree);
    EXPECT_EQ (notice.getTitle(), juce::String ("Firmware Update"));
}
