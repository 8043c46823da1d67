#pragma once

#include "device/instances/PavonaDeviceInstance.h"
#include "support/AppProcess.h"
#include "support/MessageLoopWait.h"
#include "support/TemporaryHome.h"
#include "support/X11TestDisplay.h"
#include "support/X11TestServer.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <functional>
#include <sys/wait.h>

/** The built application as the end-to-end tests run it: an AppProcess
    that a test can quit as a user does. */
class RunningApp : public AppProcess
{
public:
    using AppProcess::AppProcess;

    /** Asks the window to close, as a window manager does, and expects a
        clean exit. */
    void quit()
    {
        const auto window = X11TestDisplay::findWindow ("Lumo 2", pid);
        ASSERT_NE (window, 0ul);
        ASSERT_TRUE (X11TestDisplay::requestClose (window));
        ASSERT_TRUE (waitForExit (60000)) << "still running after the quit request";
        EXPECT_TRUE (WIFEXITED (status)) << "status " << status;
        EXPECT_EQ (WEXITSTATUS (status), 0);
    }
};

/** A test that starts the built application: a temporary HOME with the
    places the application writes in it, on an X server of the test's own
    that knows the window-manager atoms. */
class AppEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        juce::String error;
        ASSERT_TRUE (X11TestServer::start (error)) << error;
    }

    juce::String readLog() const { return RunningApp::readText (log); }

    /** How many times the debug log holds the text. */
    int countInLog (const juce::String& text) const
    {
        const auto all = readLog();
        int found = 0;
        for (int at = all.indexOf (text); at >= 0; at = all.indexOf (at + text.length(), text))
            ++found;
        return found;
    }

    /** Waits until the debug log holds the text (e.g. "shown X"). */
    bool waitForLog (const juce::String& text, int timeoutMs = 30000) { return waitForLogCount (text, 1, timeoutMs); }

    /** Waits until the debug log holds the text count times. */
    bool waitForLogCount (const juce::String& text, int count, int timeoutMs = 30000)
    {
        return MessageLoopWait::until ([&] { return countInLog (text) >= count; }, timeoutMs);
    }

    /** Takes the step once and waits until the application logs the text
        once more than before it: "shown X" when view X has come in, "gone
        back from X" when it has left, "shown page X" when a home page has
        slid in. */
    bool stepAndWaitFor (const std::function<bool()>& step, const juce::String& text, int timeoutMs = 30000)
    {
        const int before = countInLog (text);
        return step() && waitForLogCount (text, before + 1, timeoutMs);
    }

    /** Waits until the app has logged the end of its synchronisation with
        the instrument of that serial number, finished or not, and gives the
        first such line ("" when none came in time). */
    juce::String waitForSynchronisationEnd (const juce::String& serialNumber, int timeoutMs = 60000)
    {
        const juce::StringArray ends { PavonaDeviceInstance::makeFinishedText (serialNumber),
                                       PavonaDeviceInstance::makeUnfinishedText (serialNumber) };
        juce::String line;
        MessageLoopWait::until (
            [&]
            {
                for (const auto& text : juce::StringArray::fromLines (readLog()))
                    for (const auto& end : ends)
                        if (text.contains (end))
                        {
                            line = text.fromFirstOccurrenceOf ("-> ", false, false);
                            return true;
                        }
                return false;
            },
            timeoutMs);
        return line;
    }

    /** The log and the application's output, for a failure message. */
    juce::String logAndOutput() const
    {
        return readLog() + "\n--- output ---\n" + RunningApp::readText (RunningApp::outputFile (home));
    }

    TemporaryHome temporaryHome;
    const juce::File home { temporaryHome.getFolder() };
    const juce::File lumoFolder { home.getChildFile ("Documents/Nuvrasol/Lumo") };
    const juce::File log { lumoFolder.getChildFile ("LumoDebugLog.txt") };
};
