#pragma once

#include "RunningApp.h"
#include "device/instances/PavonaDeviceInstance.h"
#include "support/AppWindow.h"
#include "support/InstrumentAnswers.h"
#include "support/ProgressDialogLog.h"
#include "support/SimulatedSerialInstrument.h"

#include <functional>
#include <memory>
#include <utility>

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
        instrument.setSerialNumber (serialNumber);
        answerPollsAndConnectionRequests (instrument);
        ASSERT_TRUE (devices.createDirectory());
        ASSERT_TRUE (instrument.createLink (devices, "ttyACM0").exists());
    }

    /** Starts the application, waits for its home screen and its window,
        takes the splash away and waits until the PLAY page shows. Pictures
        named later go to build/screenshots/<pictureArea>. */
    void startAtHome (const juce::String& pictureArea)
    {
        app = std::make_unique<RunningApp> (
            home, juce::StringArray(), juce::StringArray { "LUMO2_SERIAL_DEVICE_FOLDER=" + devices.getFullPathName() });
        ASSERT_TRUE (app->started);
        ASSERT_TRUE (waitForLog ("shown Slider", 60000)) << logAndOutput();
        window = std::make_unique<AppWindow> (home, app->pid, pictureArea);
        ASSERT_TRUE (window->find()) << logAndOutput();
        // The splash takes the first click (or goes by itself); the
        // visualizers' edge ignores a click that comes after it went.
        ASSERT_TRUE (window->clickAt ({ 4, window->bounds.getHeight() / 2 }));
        ASSERT_TRUE (waitForLog ("splash screen removed")) << logAndOutput();
        // Nothing the synchronisation brings (entries, dialogs) comes into
        // the walk after this, whether the instrument answers its counters
        // or not.
        ASSERT_TRUE (waitUntilSynchronised()) << logAndOutput();
    }

    /** startAtHome, then the home screen's tab of the page (0 PRESETS,
        2 SAMPLE) until that page shows. */
    void startOnPage (const juce::String& pictureArea, int page)
    {
        startAtHome (pictureArea);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE (showPage (page, 1)) << logAndOutput();
    }

    /** How many progress dialogs the app was asked for so far: the mark to
        take before a step whose dialogs waitForProgressDialogs waits for. */
    int progressDialogMark() const { return progressDialogs.asked(); }

    /** Waits until the app was asked for at least that many progress
        dialogs after the mark and every one has closed again. One step can
        bring several in turn (a send, then the one its listing brings a turn
        after the listing came), so the step says how many are its own. */
    bool waitForProgressDialogs (int mark, int dialogs, int timeoutMs = 60000)
    {
        return MessageLoopWait::until ([&] { return progressDialogs.doneAfter (mark, dialogs); }, timeoutMs);
    }

    /** Waits until the app says its synchronisation with the instrument is
        over (finished, or unfinished for an instrument that leaves counters
        unanswered), and the progress dialogs it showed meanwhile (one or
        more, as the listings came) have closed. The home screen asks for its
        dialog on the turn after a listing comes, before the synchronisation
        has added that listing's entries, so by that line every such dialog
        has been asked for. startAtHome ends with this. */
    bool waitUntilSynchronised (int timeoutMs = 60000)
    {
        return waitForSynchronisationEnd (serialNumber, timeoutMs).isNotEmpty() &&
               waitForProgressDialogs (0, 0, timeoutMs);
    }

    /** Clicks the tab of the page while the page pageShown is shown and
        waits until the slide to it has ended. */
    bool showPage (int page, int pageShown)
    {
        return clickAndWaitFor (window->tab (page, pageShown).getCentre(), "shown page " + SliderView::pageNames[page]);
    }

    /** The instrument's name on the PLAY page opens the settings row; waits
        until it has slid open. */
    bool openSettingsRow() { return clickAndWaitFor ({ 24, 28 }, "settings row opened"); }

    /** What the list that logs under the name ("<name> shows <n> at <y>")
        said last: how many entries it shows and how far it is scrolled
        down; { -1, -1 } before it said anything. */
    std::pair<int, int> lastListPlace (const juce::String& listName) const
    {
        const auto said = listName + " shows ";
        const auto lines = juce::StringArray::fromLines (readLog());
        for (int i = lines.size(); --i >= 0;)
            if (const auto at = lines[i].indexOf (said); at >= 0)
            {
                const auto words = juce::StringArray::fromTokens (lines[i].substring (at + said.length()), " ", "");
                return { words[0].getIntValue(), words[2].getIntValue() };
            }
        return { -1, -1 };
    }

    /** Turns the mouse wheel one notch down over the middle of the window
        and waits until the list of that log name has said its new place. */
    bool turnWheelOnceOver (const juce::String& listName)
    {
        return stepAndWaitFor (
            [&] {
                return X11TestDisplay::clickAt (window->window, window->bounds.getWidth() / 2,
                                                window->bounds.getHeight() / 2, 5);
            },
            listName + " shows");
    }

    bool clickAndWaitFor (juce::Point<int> where, const juce::String& text, int timeoutMs = 30000)
    {
        return stepAndWaitFor ([&] { return window->clickAt (where); }, text, timeoutMs);
    }

    const juce::String serialNumber { "PV20000001" };
    SimulatedSerialInstrument instrument;
    const ProgressDialogLog progressDialogs { [this] (const juce::String& text) { return countInLog (text); } };
    const juce::File devices { home.getChildFile ("devices") };
    std::unique_ptr<RunningApp> app;
    std::unique_ptr<AppWindow> window;
};
