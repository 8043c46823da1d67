/*
 * Renders the onboarding pages, the connection and firmware blocks, the information pages and the
 * splash component, and hands each picture to ScreenshotFile under "home". One test runs the whole
 * sequence on the fixture's controller, so each step starts from the window size and view stack
 * that the step before it left. Some pictures also have one pixel compared with an expected
 * colour, which catches a blank or wrongly coloured rendering without comparing whole images.
 */
#include "OnboardingTestFixture.h"

#include "ui/home/ExploreView.h"
#include "ui/home/LumoSplashScreen.h"
#include "ui/home/TutorialsView.h"
#include "ui/home/UserSettingsView.h"
#include "ui/home/WhatsNewView.h"

#include "support/ScreenshotFile.h"


using namespace HomeViewTestSupport;

namespace
{
// Returns the reference it was given, so shoot() can write a snapshot and return it in one
// expression; the image is copied into the result before the temporary ends.
const juce::Image& save (const juce::Image& image, const juce::String& name)
{
    ScreenshotFile::write ("home", name, image);
    return image;
}

juce::Image shoot (juce::Component& component, const juce::String& name)
{
    return save (component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f), name);
}

// Allows a difference of 3 in each colour channel and ignores alpha. Against 0xff19dcb4, whose
// green is 220, greens from 217 to 223 pass.
bool near (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) <= 3 && std::abs (a.getGreen() - b.getGreen()) <= 3 &&
           std::abs (a.getBlue() - b.getBlue()) <= 3;
}
} // namespace

using OnboardingScreenshots = OnboardingTestFixture;

TEST_F (OnboardingScreenshots, OnboardingPagesBlocksExploreInformationPagesAndSplash)
{
    OnScreen screen (controller);
    app.setCommType (MidiCommType);
    const struct
    {
        juce::String page, file;
        juce::Colour background;
    } pages[] = {
        { PowerOnView::BrenvikViewName, "power-on", juce::Colour (0xff19dcb4) },
        { ConnectDeviceView::BrenvikViewName, "connect-device", juce::Colour (0xff5028f5) },
        { FirmwareUpdateView::BrenvikViewName, "firmware-update", juce::Colour (0xffffa019) },
    };
    for (const auto& p : pages)
    {
        openUpTo (p.page);
        const auto shot = shoot (controller, p.file);
        // At a width of 975 the centred column of a page ends at x 650, so x 900 shows only the
        // background.
        EXPECT_TRUE (near (shot.getPixelAt (900, 300), p.background)) << p.file;
    }

    // The pages at a window tall enough for every band.
    controller.setSize (975, 760);
    openUpTo (ConnectDeviceView::BrenvikViewName);
    shoot (controller, "connect-device-tall");
    // The later pictures take their size from the controller's bounds, so the tall height must not
    // stay.
    controller.setSize (975, 665);

    // The blocks as the hardware settings show them.
    {
        juce::Component panel;
        panel.setSize (400, 150);
        ConnectionButtons connection (persistent, runtime, juce::Colour (0xff323232));
        FirmwareUpdateButton update (persistent, runtime, juce::Colour (0xff323232));
        connection.setBounds (20, 20, 360, 60);
        update.setBounds (20, 85, 360, 60);
        panel.addAndMakeVisible (connection);
        panel.addAndMakeVisible (update);
        juce::Image image (juce::Image::ARGB, 400, 150, true);
        {
            juce::Graphics g (image);
            g.fillAll (juce::Colours::black);
            panel.paintEntireComponent (g, false);
        }
        save (image, "settings-blocks");
        // This point lies in the connection block, which spans x 20 to 380 and y 20 to 80, just 4
        // pixels from its left edge.
        EXPECT_TRUE (near (image.getPixelAt (24, 50), juce::Colour (0xff323232)));
    }

    registerView<ExploreView> (controller, ExploreView::BrenvikViewName);
    registerView<WhatsNewView> (controller, WhatsNewView::BrenvikViewName);
    registerView<TutorialsView> (controller, TutorialsView::BrenvikViewName);
    registerView<UserSettingsView> (controller, UserSettingsView::BrenvikViewName);
    controller.navigateHome (ExploreView::BrenvikViewName);
    settle();
    shoot (controller, "explore");
    dynamic_cast<ExploreView*> (controller.getTopView())->getViewport().setViewPosition (0, 480);
    shoot (controller, "explore-scrolled");
    for (const auto& [name, file] :
         { std::pair<juce::String, juce::String> { WhatsNewView::BrenvikViewName, "whats-new" },
           { TutorialsView::BrenvikViewName, "tutorials" },
           { UserSettingsView::BrenvikViewName, "user-settings" } })
    {
        DialogTestSupport::open (controller, name);
        settle();
        shoot (controller, file);
        // Going back uncovers the Explore page, so each information page opens over the same
        // stack.
        controller.goBack (false);
        settle();
    }

    auto* splash = new LumoSplashScreen ("lumo splash screen");
    controller.addAndMakeVisible (splash);
    splash->setBounds (controller.getLocalBounds());
    const auto shot = shoot (controller, "splash");
    EXPECT_TRUE (near (shot.getPixelAt (20, 20), juce::Colour (0xff2e2e2e)));
    // A parent does not own its child components. Deleting the splash here also takes it out of
    // the controller, which lives until the fixture ends.
    delete splash;
}
