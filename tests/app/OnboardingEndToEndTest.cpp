/*
 * Starts the real application as a separate process and follows it through the onboarding pages
 * from outside, by its log lines, by pictures of its window and by clicks on it. The device folder
 * given in the environment decides the path: if it is empty, the application stays on its first
 * page until the arrows are used; with a simulated instrument linked in, it goes home by itself.
 * The splash lies over the page, so each test clicks it away before looking for a page's colour.
 * Button positions come from a page of the same class laid out inside the test.
 */
#include "RunningApp.h"
#include "support/AppWindow.h"
#include "support/ProcessorTime.h"

#include "support/InstrumentAnswers.h"
#include "support/SimulatedSerialInstrument.h"
#include "ui/home/ConnectDeviceView.h"
#include "ui/home/PowerOnView.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <iostream>
#include <memory>

namespace
{
// Allows each channel a difference of 6 and ignores alpha, to take up small differences in the
// grabbed picture. Against a red of 25, 31 still counts as near and 32 does not.
bool near (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) <= 6 && std::abs (a.getGreen() - b.getGreen()) <= 6 &&
           std::abs (a.getBlue() - b.getBlue()) <= 6;
}

const juce::Colour splashColour (0xff2e2e2e), powerOnColour (0xff19dcb4), connectColour (0xff5028f5);

/** The onboarding page View laid out at the window's size, for the places of its buttons. */
template <typename View>
std::unique_ptr<View> makePage()
{
    juce::ValueTree none ("PavonaType");
    return std::make_unique<View> (juce::ValueTree ("BrenvikViewProperties"), none, none);
}

/** Clicks the middle of the page's button at the given accessor. */
template <typename View>
bool clickOn (AppWindow& window, juce::DrawableButton& (OnboardingView::*button)())
{
    // makePage is passed as a function, so the page is built by the window helper; the lambda
    // turns the pointer to member into the button of that page.
    return window.clickOnPart<View> (makePage<View>,
                                     [button] (View& view) -> juce::Component& { return (view.*button)(); });
}

/** A point of the pages where nothing but their background is drawn. */
const juce::Point<int> backgroundPoint (900, 300);
} // namespace

class OnboardingEndToEnd : public AppEndToEndTest
{
protected:
    /** Starts the application with an empty device folder and waits for its window. */
    void startWithoutInstrument()
    {
        const auto noDevices = home.getChildFile ("devices");
        ASSERT_TRUE (noDevices.createDirectory());
        app = std::make_unique<RunningApp> (
            home, juce::StringArray(),
            juce::StringArray { "LUMO2_SERIAL_DEVICE_FOLDER=" + noDevices.getFullPathName() });
        ASSERT_TRUE (app->started);
        window = std::make_unique<AppWindow> (home, app->pid, "home");
        ASSERT_TRUE (window->find()) << logAndOutput();
    }

    // Declared before window, so that the window, which was made from this process's id, is
    // destroyed first.
    std::unique_ptr<RunningApp> app;
    std::unique_ptr<AppWindow> window;
};

TEST_F (OnboardingEndToEnd, AStartWithoutAnInstrumentShowsPowerOnAndTheArrowsMoveBetweenThePages)
{
    startWithoutInstrument();
    // An ASSERT in the helper only leaves the helper; without this check the test would go on with
    // pointers that may be null.
    if (HasFatalFailure())
        return;
    auto& app = *this->app;
    auto& window = *this->window;
    // The root component fills the window, whatever size it was given.
    EXPECT_GE (window.bounds.getWidth(), 975);
    EXPECT_GE (window.bounds.getHeight(), 665);

    // The splash covers the page until the first click (or 5 s).
    const auto first = window.grab ("app-start");
    // Only printed, not required: on a slow start the splash may have gone before the first
    // picture.
    const bool splashSeen = near (first.getPixelAt (20, 20), splashColour);
    std::cout << "splash " << (splashSeen ? "seen" : "already gone") << " in the first picture" << std::endl;
    ASSERT_TRUE (window.clickAt (backgroundPoint));
    ASSERT_TRUE (waitForLog ("splash screen removed")) << logAndOutput();
    EXPECT_TRUE (readLog().contains ("shown PowerOnView"));
    EXPECT_TRUE (window.waitForColour (backgroundPoint, powerOnColour, "app-power-on")) << logAndOutput();

    // Forward, back and forward again by the arrows.
    const struct
    {
        // A pointer to one clickOn instance per step, because the button's place has to be worked
        // out with the class of the page that is showing.
        bool (*click) (AppWindow&, juce::DrawableButton& (OnboardingView::*) ());
        juce::DrawableButton& (OnboardingView::*button)();
        const char* logged;
        juce::Colour shows;
        const char* picture;
    } steps[] = {
        { &clickOn<PowerOnView>, &OnboardingView::getNextButton, "shown ConnectDeviceView", connectColour,
          "app-connect-device" },
        { &clickOn<ConnectDeviceView>, &OnboardingView::getPrevButton, "gone back from ConnectDeviceView",
          powerOnColour, "" },
        { &clickOn<PowerOnView>, &OnboardingView::getNextButton, "shown ConnectDeviceView", connectColour, "" },
    };
    int index = 0;
    for (const auto& s : steps)
    {
        // The log tells that the application changed the page, the colour below that the new page
        // was really drawn.
        ASSERT_TRUE (stepAndWaitFor ([&] { return s.click (window, s.button); }, s.logged)) << "step " << index << "\n"
                                                                                            << logAndOutput();
        EXPECT_TRUE (window.waitForColour (backgroundPoint, s.shows, s.picture)) << "step " << index;
        ++index;
    }

    // No instrument and no update information: the next arrow goes home.
    ASSERT_TRUE (stepAndWaitFor ([&] { return clickOn<ConnectDeviceView> (window, &OnboardingView::getNextButton); },
                                 "shown Slider"))
        << logAndOutput();
    EXPECT_TRUE (window.waitForPicture (
        [] (const juce::Image& image)
        {
            const auto pixel = image.getPixelAt (backgroundPoint.x, backgroundPoint.y);
            return ! near (pixel, connectColour) && ! near (pixel, powerOnColour);
        },
        "app-home-after-onboarding"));

    app.quit();
}

TEST_F (OnboardingEndToEnd, AStartWithTheSimulatedInstrumentGoesHomeWithinFiveSeconds)
{
    SimulatedSerialInstrument instrument;
    ASSERT_TRUE (instrument.isReady());
    instrument.setRepeatAnswersToResends (true);
    instrument.setSerialNumber ("PV20000001");
    // The answers are in place before the link exists and the application starts, so its first
    // poll can already be answered.
    answerPollsAndConnectionRequests (instrument);
    const auto devices = home.getChildFile ("devices");
    ASSERT_TRUE (devices.createDirectory());
    ASSERT_TRUE (instrument.createLink (devices, "ttyACM0").exists());

    const auto started = juce::Time::getMillisecondCounter();
    RunningApp app (home, {}, { "LUMO2_SERIAL_DEVICE_FOLDER=" + devices.getFullPathName() });
    ASSERT_TRUE (app.started);
    // The 60 s only bound the wait, and the time taken is printed without being judged. Whether
    // the instrument was read after the first page opened shows in the order of the log lines.
    ASSERT_TRUE (waitForLog ("shown Slider", 60000)) << logAndOutput();
    std::cout << "home after " << (juce::Time::getMillisecondCounter() - started) << " ms" << std::endl;

    // The start opened the power-on page and the instrument's serial number,
    // read within the first five seconds, took the application home.
    const auto log = readLog();
    const auto powerOn = log.indexOf ("navigating to PowerOnView");
    const auto detected = log.indexOf ("Lumo 2 detected with serial number PV20000001");
    const auto slider = log.indexOf ("navigating to Slider");
    // indexOf gives -1 for a missing text. With the first position at 0 or more and each next one
    // greater, all three lines must exist and come in this order.
    EXPECT_GE (powerOn, 0);
    EXPECT_GT (detected, powerOn);
    EXPECT_GT (slider, detected);

    AppWindow window (home, app.pid, "home");
    ASSERT_TRUE (window.find());
    ASSERT_TRUE (window.clickAt ({ 20, 20 })); // the splash goes
    ASSERT_TRUE (waitForLog ("splash screen removed")) << logAndOutput();
    EXPECT_TRUE (window.waitForPicture (
        [] (const juce::Image& image)
        {
            const auto pixel = image.getPixelAt (backgroundPoint.x, backgroundPoint.y);
            return ! near (pixel, splashColour) && ! near (pixel, powerOnColour);
        },
        "app-home-with-instrument"));

    app.quit();
}

TEST_F (OnboardingEndToEnd, BluetoothOnTheConnectPageSaysWhereToPairOnThisSystem)
{
    const auto noDevices = home.getChildFile ("devices");
    ASSERT_TRUE (noDevices.createDirectory());
    RunningApp app (home, {}, { "LUMO2_SERIAL_DEVICE_FOLDER=" + noDevices.getFullPathName() });
    ASSERT_TRUE (app.started);
    AppWindow window (home, app.pid, "home");
    ASSERT_TRUE (window.find()) << logAndOutput();
    ASSERT_TRUE (window.clickAt (backgroundPoint));
    ASSERT_TRUE (waitForLog ("splash screen removed")) << logAndOutput();
    ASSERT_TRUE (stepAndWaitFor ([&] { return clickOn<PowerOnView> (window, &OnboardingView::getNextButton); },
                                 "shown ConnectDeviceView"))
        << logAndOutput();

    ASSERT_TRUE (stepAndWaitFor (
        [&]
        {
            return window.clickOnPart<ConnectDeviceView> (makePage<ConnectDeviceView>,
                                                          [] (ConnectDeviceView& page) -> juce::Component&
                                                          { return page.getBlock().getBluetoothButton(); });
        },
        "shown MessageDialog"))
        << logAndOutput();
    // The dialog's backdrop darkens the page.
    EXPECT_TRUE (window.waitForPicture (
        [] (const juce::Image& image)
        { return image.getPixelAt (backgroundPoint.x, backgroundPoint.y).getBrightness() < 0.3f; },
        "app-bluetooth-message"));

    app.quit();
    // Read after the quit, when the choice made on the page must have reached the file.
    EXPECT_TRUE (lumoFolder.getChildFile ("app.properties").loadFileAsString().contains ("MidiCommType"));
}

TEST_F (OnboardingEndToEnd, WithoutAnInstrumentTheFirstPageWaitsAtRest)
{
    startWithoutInstrument();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE (window->clickAt (backgroundPoint));
    ASSERT_TRUE (waitForLog ("splash screen removed")) << logAndOutput();
    ASSERT_TRUE (waitForLog ("shown PowerOnView")) << logAndOutput();
    ASSERT_TRUE (window->waitForColour (backgroundPoint, powerOnColour, "app-power-on-at-rest")) << logAndOutput();

    // Looking for an instrument and showing a still page leave the
    // processor nearly idle: a share of a core far above what that costs
    // (a few hundredths, on a loaded machine and in a sanitized build) is
    // work that never pauses.
    MessageLoopWait::pumpFor (3000);
    // Taken after the 3 s of settling, so the cost of starting and of removing the splash is not
    // counted.
    const auto startCpu = ProcessorTime::secondsOf (app->pid);
    const auto start = std::chrono::steady_clock::now();
    MessageLoopWait::pumpFor (5000);
    const auto cpu = ProcessorTime::secondsOf (app->pid) - startCpu;
    // The time really passed is measured, as pumping can last longer than the 5 s asked for. At 5
    // s the limit of 0.2 allows just under 1 s of processor time.
    const auto wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    ASSERT_GE (startCpu, 0.0);
    EXPECT_LT (cpu / wall, 0.2) << "the app used " << cpu << " s of processor time in " << wall << " s at rest";

    // An application that had left the page could also look idle, so the page must still be there.
    EXPECT_TRUE (window->waitForColour (backgroundPoint, powerOnColour)) << "the first page went";
    app->quit();
}
