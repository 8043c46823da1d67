#pragma once

#include "foundation/TemporaryHome.h"
#include "support/MessageLoopWait.h"
#include "support/X11TestDisplay.h"
#include "support/X11TestServer.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <csignal>
#include <functional>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

/** The built application, started in the test's temporary HOME with its
    output in a file there and, optionally, extra environment variables
    ("NAME=value"); killed if a test leaves it running. */
class RunningApp
{
public:
    RunningApp (const juce::File& home, const juce::StringArray& arguments,
                const juce::StringArray& extraEnvironment = {})
    {
        const auto output = outputFile (home).getFullPathName();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, 1, output.toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC,
                                          0644);
        posix_spawn_file_actions_adddup2 (&actions, 1, 2);

        std::vector<std::string> args { LUMO2_APP_PATH };
        for (auto& a : arguments)
            args.push_back (a.toStdString());
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back (a.data());
        argv.push_back (nullptr);

        std::vector<std::string> extra;
        for (auto& e : extraEnvironment)
            extra.push_back (e.toStdString());
        std::vector<char*> envp;
        for (char** e = environ; *e != nullptr; ++e)
            envp.push_back (*e);
        for (auto& e : extra)
            envp.push_back (e.data());
        envp.push_back (nullptr);

        started = posix_spawn (&pid, LUMO2_APP_PATH, &actions, nullptr, argv.data(), envp.data()) == 0;
        posix_spawn_file_actions_destroy (&actions);
    }

    ~RunningApp()
    {
        if (started && ! exited)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, &status, 0);
        }
    }

    /** True when the process ended within the time. */
    bool waitForExit (int timeoutMs)
    {
        exited =
            MessageLoopWait::until ([this] { return ::waitpid (pid, &status, WNOHANG) == pid; }, timeoutMs);
        return exited;
    }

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

    /** Where the output of an application started in home goes. */
    static juce::File outputFile (const juce::File& home) { return home.getChildFile ("app-output.txt"); }

    /** A file's text, or empty text when it does not exist (yet). */
    static juce::String readText (const juce::File& file)
    {
        return file.existsAsFile() ? file.loadFileAsString() : juce::String();
    }

    bool started = false, exited = false;
    pid_t pid = 0;
    int status = 0;

    RunningApp (const RunningApp&) = delete;
    RunningApp& operator= (const RunningApp&) = delete;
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
    bool waitForLog (const juce::String& text, int timeoutMs = 30000)
    {
        return waitForLogCount (text, 1, timeoutMs);
    }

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
