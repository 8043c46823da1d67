/*
 * Renders the play and slider pages in several device states, writes the pictures to files, and
 * looks in some of them for a colour that shows the state. Each rig lives in its own block, so it
 * is gone before the next is built. Device changes and clicks come before shoot(), which settles
 * the page, takes the picture and returns it for the colour check.
 */
#include "PlayPageTestSupport.h"
#include "support/ScreenshotFile.h"

#include <gtest/gtest.h>

#include <iostream>

using namespace PlayPageTestSupport;

namespace
{
juce::Image shoot (PlayRig& rig, const juce::String& name)
{
    rig.settle();
    // At scale 1 a pixel of the image has the same coordinates as a point in the controller, which
    // the colour checks rely on.
    const auto image = rig.controller.createComponentSnapshot (rig.controller.getLocalBounds(), true, 1.0f);
    EXPECT_GT (ScreenshotFile::write ("home-play", name, image).getSize(), 0);
    return image;
}

/** Whether any pixel of the area is close to the colour. */
bool showsColour (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 40)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            // The distance is the sum of the three channel differences, without alpha: against
            // (30, 190, 255) a pixel (50, 200, 255) is 20 + 10 + 0 = 30 away and passes the
            // default 40.
            const auto c = image.getPixelAt (x, y);
            if (std::abs (c.getRed() - colour.getRed()) + std::abs (c.getGreen() - colour.getGreen()) +
                    std::abs (c.getBlue() - colour.getBlue()) <
                tolerance)
                return true;
        }
    return false;
}
} // namespace

TEST (HomePlayScreenshots, PlayPageSliderAndSettingsRow)
{
    {
        PlayRig rig;
        rig.device.state.setValue (1, LumoDeviceProperties::ActiveModePropertyId, false);
        auto& view = rig.home<PerformView> ("PLAY");
        auto image = shoot (rig, "play-usb");
        EXPECT_TRUE (showsColour (image, view.getHardwareSettingsButton().getBounds(), juce::Colour (0xff1ebeff), 120))
            << "the connected device glyph is blue";

        // Manual stepping must be on before the click. triggerClick() posts the click, so the rig
        // is settled first to deliver it, and the animator after that, once there is an animation
        // to step.
        view.getAnimator().setManualFrameStep (true);
        view.getShowSettingsRowButton().triggerClick();
        rig.settle();
        HomeTestSupport::settle (view.getAnimator());
        image = shoot (rig, "play-settings-row-open");
        EXPECT_TRUE (showsColour (image, view.getSettingsRow().getBounds().reduced (2), juce::Colour (0xff323232)));

        rig.device.state.setValue (2, LumoDeviceProperties::TransportStatePropertyId, false);
        shoot (rig, "play-recording");
    }
    {
        PlayRig rig (true, MidiCommType, "Lumo 2 Bluetooth LE");
        rig.home<PerformView> ("PLAY");
        shoot (rig, "play-bluetooth");
        rig.device.comm.setConnectionStatus (CommProperties::NotConnected, true);
        shoot (rig, "play-disconnected");
    }
    {
        PlayRig rig;
        rig.controller.setSize (975, 665);
        auto& slider = rig.home<SliderView> ("Slider");
        auto image = shoot (rig, "slider-play");
        // The tab's bounds are relative to the tab bar; adding the bar's position turns them into
        // coordinates of the bar's parent.
        const auto playTab = slider.getTabBar().getTab (1).getBounds() + slider.getTabBar().getPosition();
        EXPECT_TRUE (showsColour (image, playTab, juce::Colour (0xff1ebeff))) << "the PLAY tab is on";

        slider.getAnimator().setManualFrameStep (true);
        slider.getTabBar().getTab (0).triggerClick();
        rig.settle();
        HomeTestSupport::settle (slider.getAnimator());
        shoot (rig, "slider-presets");
    }
}
