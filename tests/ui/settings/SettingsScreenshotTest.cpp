/*
 * Takes the hardware settings page through five states in a real window and writes a picture of
 * each. The fixture's property objects and the screen share the same two trees, so a test changes
 * the page by writing properties and then calls the shoot method. That call waits until a given
 * condition holds before it takes the picture. The states build on one another in one window: each
 * step starts from the page and connection left by the step before, so the steps can't be
 * reordered freely.
 */
#include "HardwareSettingsTestSupport.h"
#include "support/ScreenshotFile.h"

#include "firmware/FirmwareUpdateFeed.h"
#include "firmware/FirmwareUpdaterService.h"
#include "support/LoopbackHttpServer.h"
#include "support/TemporaryHome.h"
#include "support/X11TestDisplay.h"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>

namespace
{
using P = LumoDeviceProperties;

/** The settings page of a connected instrument in a real window on the X
    display, shot into build/screenshots/settings. */
struct SettingsScreenshots
{
    SettingsScreenshots()
    {
        // Each object is attached to its tree before any value is set through it; the setters
        // below then write into the trees the screen was given.
        app.wrapOrCreate (persistent);
        state.wrapOrCreate (runtime);
        link.wrapOrCreate (runtime);
        link.setConnectionStatus (CommProperties::Connected, true);
        link.setFirmwareVersion ("1.2.3", true);
        link.setHardwareSerialNumber ("PV20000001", true);
        state.valueTree.setProperty (P::BatteryChargePercentPropertyId, 64, nullptr);
        state.valueTree.setProperty (P::AutoPowerDownPropertyId, 1, nullptr);
        state.valueTree.setProperty (P::MobileMidiModePropertyId, false, nullptr);

        screen.controller.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        screen.controller.setVisible (true);
    }

    // The destructor body runs before the members are destroyed, so the window is taken off the
    // desktop while the controller and its trees still exist.
    ~SettingsScreenshots() { screen.controller.removeFromDesktop(); }

    /** Shoots the window once it shows what the picture is named after. */
    juce::Image shoot (const juce::String& name, const std::function<bool()>& shows)
    {
        // Pending work is run first, so that the condition is tested on a settled page. A
        // condition that never holds is recorded as a failure, but the picture is still written
        // and shows what was on screen instead.
        DialogTestSupport::settle (screen.controller);
        MessageLoopWait::runPostedMessages (5000);
        EXPECT_TRUE (MessageLoopWait::until (shows, 10000)) << name << " does not show";
        auto image = screen.controller.createComponentSnapshot (screen.controller.getLocalBounds(), true, 1.0f);
        ScreenshotFile::write ("settings", name, image);
        return image;
    }

    // Members are destroyed in reverse order, so the screen goes before the property objects, the
    // trees and the temporary home.
    TemporaryHome home;
    juce::ValueTree persistent { "PavonaType" }, runtime { "PavonaType" };
    LumoAppProperties app;
    P state { P::LumoDevicePropertiesId };
    CommProperties link;
    HardwareSettingsScreen screen { persistent, runtime };
};
} // namespace

TEST (SettingsScreenshots, TheHardwareSettingsPageAndItsWarning)
{
    // Tested before the fixture is built, because building it opens a window, which needs the
    // display.
    ASSERT_TRUE (X11TestDisplay::internWindowManagerAtoms()) << "needs an X display (run under xvfb-run)";
    X11TestDisplay::ignoreErrorsForTheWholeProcess();
    SettingsScreenshots f;

    auto& list = f.screen.open();
    list.hapticFeedback.toggle.makeInactiveFor (100000);
    const auto onThePage = [&] { return f.screen.topName() == HardwareSettingsDialog::BrenvikViewName; };
    {
        const auto shot = f.shoot ("hardware-settings", onThePage);
        // The selected MIDI mode, "Single" by default, in the row's blue.
        auto& single = *list.midiMode.buttons[1];
        // The snapshot starts at the controller's top left corner, so the button's screen position
        // is made relative to it. With the button at (300, 400) and the controller at (100, 150)
        // the pixel read is (208, 258), 8 pixels inside the button. This holds only at the
        // snapshot scale of 1.
        const auto corner =
            single.getScreenPosition() - f.screen.controller.getScreenPosition() + juce::Point<int> (8, 8);
        EXPECT_EQ (shot.getPixelAt (corner.x, corner.y), juce::Colour (0xff1ebeff));
    }

    // Scrolled to the end of the list.
    auto& viewport = f.screen.content()->viewport;
    // A position far beyond the list is pulled back by the viewport to the last one possible; the
    // condition below checks that the view's bottom edge meets the list's end.
    viewport.setViewPosition (0, 10000);
    f.shoot ("hardware-settings-bottom",
             [&] { return viewport.getViewPositionY() > 0 && viewport.getViewArea().getBottom() == list.getHeight(); });

    f.link.setConnectionStatus (CommProperties::NotConnected, true);
    // The page is already on top, so its name alone would pass at once. The disabled battery row
    // shows that the lost connection has reached the page.
    f.shoot ("hardware-settings-not-connected", [&] { return onThePage() && ! list.battery.isEnabled(); });

    f.app.setCommType (MidiCommType);
    clickWithModifiers (list.firmwareVersion, juce::ModifierKeys::shiftModifier);
    f.shoot ("firmware-usb-warning", [&] { return f.screen.topName() == OkCancelDialogWithContext::BrenvikViewName; });

    // With a newer firmware in the update feed the page offers the update block.
    f.screen.controller.navigateHome ("Slider");
    // Undoes the MIDI and disconnected states of the pictures above before the page is opened
    // again.
    f.app.setCommType (SerialCommType);
    f.link.setConnectionStatus (CommProperties::Connected, true);
    // A static setting, which would outlast this test, so it is switched back at the end.
    FirmwareUpdateFeed::setLoopbackHttpAllowedForTests (true);
    LoopbackHttpServer server;
    server.serve ("/feed.xml", "<?xml version=\"1.0\"?><rss><channel><item><enclosure version=\"1.3.0\" url=\"" +
                                   server.getBaseUrl() +
                                   "/p.zip\" sha256=\"00\" length=\"1\"/></item></channel></rss>");
    auto& service =
        FirmwareUpdaterService::getInstance (f.home.getFolder().getChildFile ("UpdateUtilities"), {}, f.runtime);
    // The address must be set before the download. The feed offers 1.3.0 against the instrument's
    // 1.2.3, which makes an update available.
    service.setFeedUrl (juce::URL (server.getBaseUrl() + "/feed.xml"));
    service.downloadAvailableUpdates();
    ASSERT_TRUE (service.isUpdateAvailable ("1.2.3"));
    auto& offering = f.screen.open();
    f.shoot ("hardware-settings-update-available",
             [&] { return onThePage() && offering.firmwareUpdateBlock.isVisible(); });
    f.screen.controller.navigateHome ("Slider");
    // The service was given the fixture's folder and runtime tree, so it is deleted while both
    // still exist.
    FirmwareUpdaterService::deleteInstance();
    FirmwareUpdateFeed::setLoopbackHttpAllowedForTests (false);
}
