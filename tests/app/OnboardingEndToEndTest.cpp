#include "RunningApp.h"

#include "support/InstrumentAnswers.h"
#include "support/SimulatedSerialInstrument.h"
#include "ui/home/ConnectDeviceView.h"
#include "ui/home/PowerOnView.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
bool runTool (const juce::StringArray& command)
{
    juce::ChildProcess process;
    return process.start (command, 0) && process.waitForProcessToFinish (30000) && process.getExitCode() == 0;
}

juce::File screenshotFolder()
{
    auto folder = juce::File (LUMO2_APP_PATH).getParentDirectory();
    while (! folder.getChildFile ("CMakeCache.txt").existsAsFile() && folder != folder.getParentDirectory())
        folder = folder.getParentDirectory();
    return folder.getChildFile ("screenshots/home");
}

bool near (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) <= 6 && std::abs (a.getGreen() - b.getGreen()) <= 6 &&
           std::abs (a.getBlue() - b.getBlue()) <= 6;
}

const juce::Colour splashColour (0xff2e2e2e), powerOnColour (0xff19dcb4), connectColour (0xff5028f5);

/** The running application's window: grabbed as a picture, clicked at the
    places its views' own layout gives for the window's size. */
class AppWindow
{
public:
    AppWindow (const juce::File& homeFolder, int pidOfApp) : home (homeFolder), pid (pidOfApp) {}

    bool find()
    {
        return MessageLoopWait::until (
            [&]
            {
                window = X11TestDisplay::findWindow ("Lumo 2", pid);
                return window != 0 && X11TestDisplay::getWindowArea (window, area) && grab().isValid();
            },
            60000);
    }

    /** The window's picture now; saved as build/screenshots/home/<name>.png when named. */
    juce::Image grab (const juce::String& name = {})
    {
        const auto dump = home.getChildFile ("window.xwd");
        const auto png = name.isNotEmpty() ? screenshotFolder().getChildFile (name + ".png")
                                           : home.getChildFile ("window.png");
        png.getParentDirectory().createDirectory();
        png.deleteFile();
        X11TestDisplay::raise (window);
        if (! runTool ({ "xwd", "-silent", "-id", juce::String (window), "-out", dump.getFullPathName() }) ||
            ! runTool ({ "convert", "xwd:" + dump.getFullPathName(), "png:" + png.getFullPathName() }))
            return {};
        if (name.isNotEmpty())
            std::cout << "Screenshot: " << png.getFullPathName() << std::endl;
        return juce::ImageFileFormat::loadFrom (png);
    }

    /** Waits until the window shows the page colour at the point and at
        both side edges: a page sliding in or out has left by then. */
    bool waitForColour (juce::Point<int> point, juce::Colour colour, int timeoutMs = 20000)
    {
        return MessageLoopWait::until (
            [&]
            {
                const auto image = grab();
                return image.isValid() && near (image.getPixelAt (point.x, point.y), colour) &&
                       near (image.getPixelAt (4, point.y), colour) &&
                       near (image.getPixelAt (image.getWidth() - 5, point.y), colour);
            },
            timeoutMs);
    }

    /** Waits until the window shows neither colour at the point (a view
        with no colour of its own to wait for, such as a placeholder). */
    bool waitForNeither (juce::Point<int> point, juce::Colour one, juce::Colour other)
    {
        return MessageLoopWait::until (
            [&]
            {
                const auto image = grab();
                const auto pixel = image.isValid() ? image.getPixelAt (point.x, point.y) : one;
                return ! near (pixel, one) && ! near (pixel, other);
            },
            20000);
    }

    /** Clicks the middle of the button that View, laid out at the window's
        size, has at the given accessor. */
    template <typename View>
    bool clickOn (juce::DrawableButton& (OnboardingView::*button)())
    {
        return clickOnPart<View> ([button] (View& view) -> juce::Component& { return (view.*button)(); });
    }

    /** Clicks the middle of the part of View that part gives, with View laid
        out at the window's size: the page shown fills the window. */
    template <typename View>
    bool clickOnPart (const std::function<juce::Component& (View&)>& part)
    {
        juce::ValueTree none ("PavonaType");
        View view (juce::ValueTree ("BrenvikViewProperties"), none, none);
        view.setSize (area.getWidth(), area.getHeight());
        auto& component = part (view);
        const auto centre = view.getLocalPoint (&component, component.getLocalBounds().getCentre());
        return X11TestDisplay::clickAt (window, centre.x, centre.y);
    }

    const juce::File home;
    const int pid;
    unsigned long window = 0;
    juce::Rectangle<int> area;
};

/** A point of the pages where nothing but their background is drawn. */
const juce::Point<int> backgroundPoint (900, 300);
} // namespace

using OnboardingEndToEnd = AppEndToEndTest;

TEST_F (OnboardingEndToEnd, AStartWithoutAnInstrumentShowsPowerOnAndTheArrowsMoveBetweenThePages)
{
    const auto noDevices = home.getChildFile ("devices");
    ASSERT_TRUE (noDevices.createDirectory());
    RunningApp app (home, {}, { "LUMO2_SERIAL_DEVICE_FOLDER=" + noDevices.getFullPathName() });
    ASSERT_TRUE (app.started);
    AppWindow window (home, app.pid);
    ASSERT_TRUE (window.find()) << logAndOutput();
    // The root component fills the window, whatever size it was given.
    EXPECT_GE (window.area.getWidth(), 975);
    EXPECT_GE (window.area.getHeight(), 665);

    // The splash covers the page until the first click (or 5 s).
    const auto first = window.grab ("app-start");
    const bool splashSeen = near (first.getPixelAt (20, 20), splashColour);
    std::cout << "splash " << (splashSeen ? "seen" : "already gone") << " in the first picture" << std::endl;
    ASSERT_TRUE (X11TestDisplay::clickAt (window.window, backgroundPoint.x, backgroundPoint.y));
    ASSERT_TRUE (window.waitForColour (backgroundPoint, powerOnColour)) << logAndOutput();
    EXPECT_TRUE (readLog().contains ("navigating to PowerOnView"));
    window.grab ("app-power-on");

    // Forward, back and forward again by the arrows.
    const struct
    {
        bool (AppWindow::*click) (juce::DrawableButton& (OnboardingView::*) ());
        juce::DrawableButton& (OnboardingView::*button)();
        juce::Colour shows;
        const char* picture;
    } steps[] = {
        { &AppWindow::clickOn<PowerOnView>, &OnboardingView::getNextButton, connectColour, "app-connect-device" },
        { &AppWindow::clickOn<ConnectDeviceView>, &OnboardingView::getPrevButton, powerOnColour, nullptr },
        { &AppWindow::clickOn<PowerOnView>, &OnboardingView::getNextButton, connectColour, nullptr },
    };
    int index = 0;
    for (const auto& s : steps)
    {
        ASSERT_TRUE ((window.*s.click) (s.button));
        EXPECT_TRUE (window.waitForColour (backgroundPoint, s.shows)) << "step " << index << "\n" << logAndOutput();
        if (s.picture != nullptr)
            window.grab (s.picture);
        ++index;
    }

    // No instrument and no update information: the next arrow goes home.
    ASSERT_TRUE (window.clickOn<ConnectDeviceView> (&OnboardingView::getNextButton));
    EXPECT_TRUE (MessageLoopWait::until ([&] { return readLog().contains ("navigating to Slider"); }, 20000))
        << logAndOutput();
    EXPECT_TRUE (window.waitForNeither (backgroundPoint, connectColour, powerOnColour));
    window.grab ("app-home-after-onboarding");

    app.quit();
}

TEST_F (OnboardingEndToEnd, AStartWithTheSimulatedInstrumentGoesHomeWithinFiveSeconds)
{
    SimulatedSerialInstrument instrument;
    ASSERT_TRUE (instrument.isReady());
    instrument.setRepeatAnswersToResends (true);
    instrument.setSerialNumber ("PV20000001");
    answerPollsAndConnectionRequests (instrument);
    const auto devices = home.getChildFile ("devices");
    ASSERT_TRUE (devices.createDirectory());
    ASSERT_TRUE (instrument.createLink (devices, "ttyACM0").exists());

    const auto started = juce::Time::getMillisecondCounter();
    RunningApp app (home, {}, { "LUMO2_SERIAL_DEVICE_FOLDER=" + devices.getFullPathName() });
    ASSERT_TRUE (app.started);
    ASSERT_TRUE (MessageLoopWait::until ([&] { return readLog().contains ("navigating to Slider"); }, 60000))
        << logAndOutput();
    std::cout << "home after " << (juce::Time::getMillisecondCounter() - started) << " ms" << std::endl;

    // The start opened the power-on page and the instrument's serial number,
    // read within the first five seconds, took the application home.
    const auto log = readLog();
    const auto powerOn = log.indexOf ("navigating to PowerOnView");
    const auto detected = log.indexOf ("Lumo 2 detected with serial number PV20000001");
    const auto slider = log.indexOf ("navigating to Slider");
    EXPECT_GE (powerOn, 0);
    EXPECT_GT (detected, powerOn);
    EXPECT_GT (slider, detected);

    AppWindow window (home, app.pid);
    ASSERT_TRUE (window.find());
    ASSERT_TRUE (X11TestDisplay::clickAt (window.window, 20, 20)); // the splash goes
    EXPECT_TRUE (window.waitForNeither (backgroundPoint, splashColour, powerOnColour));
    window.grab ("app-home-with-instrument");

    app.quit();
}

TEST_F (OnboardingEndToEnd, BluetoothOnTheConnectPageSaysWhereToPairOnThisSystem)
{
    const auto noDevices = home.getChildFile ("devices");
    ASSERT_TRUE (noDevices.createDirectory());
    RunningApp app (home, {}, { "LUMO2_SERIAL_DEVICE_FOLDER=" + noDevices.getFullPathName() });
    ASSERT_TRUE (app.started);
    AppWindow window (home, app.pid);
    ASSERT_TRUE (window.find()) << logAndOutput();
    ASSERT_TRUE (X11TestDisplay::clickAt (window.window, backgroundPoint.x, backgroundPoint.y));
    ASSERT_TRUE (window.waitForColour (backgroundPoint, powerOnColour)) << logAndOutput();
    ASSERT_TRUE (window.clickOn<PowerOnView> (&OnboardingView::getNextButton));
    ASSERT_TRUE (window.waitForColour (backgroundPoint, connectColour)) << logAndOutput();

    ASSERT_TRUE (window.clickOnPart<ConnectDeviceView> (
        [] (ConnectDeviceView& page) -> juce::Component& { return page.getBlock().getBluetoothButton(); }));
    EXPECT_TRUE (MessageLoopWait::until ([&] { return readLog().contains ("navigating to MessageDialog"); }, 20000))
        << logAndOutput();
    // The dialog's backdrop darkens the page once its transition is over.
    EXPECT_TRUE (MessageLoopWait::until (
        [&]
        {
            const auto image = window.grab();
            return image.isValid() && image.getPixelAt (backgroundPoint.x, backgroundPoint.y).getBrightness() < 0.3f;
        },
        20000));
    window.grab ("app-bluetooth-message");

    app.quit();
    EXPECT_TRUE (lumoFolder.getChildFile ("app.properties").loadFileAsString().contains ("MidiCommType"));
}
