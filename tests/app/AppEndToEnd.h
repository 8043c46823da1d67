#pragma once

#include "AppWindow.h"
#include "RunningApp.h"
#include "support/InstrumentAnswers.h"
#include "support/SimulatedSerialInstrument.h"

#include <memory>

/** The roads a user walks through the running application: the simulated
    instrument (serial number "PV20000001") on a pseudo-terminal in the
    test's device folder, the application started in the temporary HOME and
    taken to the home screen's PLAY page. Tests fill the library (under
    lumoFolder) or the instrument before startAtHome(). */
class AppEndToEnd : public AppEndToEndTest
{
protected:
    void SetUp() override
    {
        AppEndToEndTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE (instrument.isReady());
        instrument.setRepeatAnswersToResends (true);
        instrument.setSerialNumber ("PV20000001");
        answerPollsAndConnectionRequests (instrument);
        ASSERT_TRUE (devices.createDirectory());
        ASSERT_TRUE (instrument.createLink (devices, "ttyACM0").exists());
    }

    /** Starts the application, waits for its home screen and its window,
        takes the splash away and waits for the PLAY page. Pictures named
        later go to build/screenshots/<pictureArea>. */
    void startAtHome (const juce::String& pictureArea)
    {
        app = std::make_unique<RunningApp> (
            home, juce::StringArray(),
            juce::StringArray { "LUMO2_SERIAL_DEVICE_FOLDER=" + devices.getFullPathName() });
        ASSERT_TRUE (app->started);
        ASSERT_TRUE (MessageLoopWait::until ([&] { return readLog().contains ("navigating to Slider"); }, 60000))
            << logAndOutput();
        window = std::make_unique<AppWindow> (home, app->pid, pictureArea);
        ASSERT_TRUE (window->find()) << logAndOutput();
        // The splash takes the first click; the visualizers' edge ignores it.
        ASSERT_TRUE (window->clickAt ({ 4, window->bounds.getHeight() / 2 }));
        ASSERT_TRUE (window->waitForPage (1)) << logAndOutput();
    }

    /** startAtHome, then the home screen's tab of the page (0 PRESETS,
        2 SAMPLE) until that page shows. */
    void startOnPage (const juce::String& pictureArea, int page)
    {
        startAtHome (pictureArea);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE (window->clickTab (page, 1));
        ASSERT_TRUE (window->waitForPage (page)) << logAndOutput();
    }

    /** Waits until the debug log holds the text (e.g. "navigating to X"). */
    bool waitForLog (const juce::String& text, int timeoutMs = 20000)
    {
        return MessageLoopWait::until ([&] { return readLog().contains (text); }, timeoutMs);
    }

    SimulatedSerialInstrument instrument;
    const juce::File devices { home.getChildFile ("devices") };
    std::unique_ptr<RunningApp> app;
    std::unique_ptr<AppWindow> window;
};
