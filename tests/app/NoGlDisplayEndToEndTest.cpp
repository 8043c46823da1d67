#include "AppEndToEnd.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
/** An X server of the test's own without the GLX extension, on the display
    number it picks itself; stopped with the test. */
class DisplayWithoutGl
{
public:
    DisplayWithoutGl()
    {
        int numberPipe[2];
        if (::pipe (numberPipe) != 0)
            return;
        const auto fd = std::to_string (numberPipe[1]);
        std::vector<std::string> args { "Xvfb",      "-displayfd", fd,           "-screen", "0",       "1280x800x24",
                                        "-nolisten", "tcp",        "-extension", "GLX",     "-noreset" };
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back (a.data());
        argv.push_back (nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addclose (&actions, numberPipe[0]);
        posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
        started = posix_spawnp (&pid, "Xvfb", &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy (&actions);
        ::close (numberPipe[1]);

        // The server writes its display number once it takes connections.
        std::string text;
        char c = 0;
        while (started && ::read (numberPipe[0], &c, 1) == 1 && c != '\n')
            text += c;
        ::close (numberPipe[0]);
        if (! text.empty())
            display = ":" + text;
    }

    ~DisplayWithoutGl()
    {
        if (started)
        {
            ::kill (pid, SIGTERM);
            ::waitpid (pid, nullptr, 0);
        }
    }

    bool started = false;
    pid_t pid = 0;
    std::string display; // ":N", empty until the server is up
};

/** The environment of this process with DISPLAY naming another server and,
    for an app built with the address sanitizer, its leak check on: no GL
    driver loads here, so whatever is left at the exit is the app's own or
    named in the suppressions (tools/sanitizer/AppSanitizerDefaults.cpp). */
std::vector<std::string> environmentWithDisplay (const std::string& display, const std::string& extra)
{
    std::vector<std::string> out;
    std::string sanitizerOptions = "ASAN_OPTIONS=";
    for (char** e = environ; *e != nullptr; ++e)
    {
        const std::string variable (*e);
        if (variable.rfind (sanitizerOptions, 0) == 0)
            sanitizerOptions = variable + " ";
        else if (variable.rfind ("DISPLAY=", 0) != 0)
            out.push_back (variable);
    }
    out.push_back ("DISPLAY=" + display);
    out.push_back (sanitizerOptions + "detect_leaks=1");
    out.push_back (extra);
    return out;
}

/** The instrument and the temporary HOME of the walks, and an X server
    of the test's own for the application. */
class NoGlDisplayEndToEnd : public AppEndToEnd
{
};
} // namespace

TEST_F (NoGlDisplayEndToEnd, TheApplicationReachesHomeOnADisplayWithoutGl)
{
    DisplayWithoutGl server;
    ASSERT_TRUE (server.started) << "needs Xvfb";
    ASSERT_FALSE (server.display.empty()) << "the X server did not start";
    // This process talks to that server from here on: the app registers for
    // the window manager's close request only if the server knows its atoms.
    ::setenv ("DISPLAY", server.display.c_str(), 1);
    ASSERT_TRUE (X11TestDisplay::internWindowManagerAtomsAndDisconnect());

    auto environment = environmentWithDisplay (server.display,
                                               "LUMO2_SERIAL_DEVICE_FOLDER=" + devices.getFullPathName().toStdString());
    std::vector<char*> envp;
    for (auto& e : environment)
        envp.push_back (e.data());
    envp.push_back (nullptr);

    const auto output = RunningApp::outputFile (home).getFullPathName();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 1, output.toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2 (&actions, 1, 2);
    std::string path = LUMO2_APP_PATH;
    char* argv[] = { path.data(), nullptr };
    pid_t appPid = 0;
    const bool appStarted = posix_spawn (&appPid, LUMO2_APP_PATH, &actions, nullptr, argv, envp.data()) == 0;
    posix_spawn_file_actions_destroy (&actions);
    ASSERT_TRUE (appStarted);

    int status = 0;
    bool ended = false;
    const bool homeReached = MessageLoopWait::until (
        [&]
        {
            ended = ended || ::waitpid (appPid, &status, WNOHANG) == appPid;
            return ended || readLog().contains ("navigating to Slider");
        },
        60000);
    const auto text = logAndOutput();
    EXPECT_FALSE (ended) << "the application ended, status " << status << "\n" << text;
    EXPECT_TRUE (homeReached && ! ended) << text;
    EXPECT_TRUE (text.contains ("OpenGL drawn by a graphics processor: no")) << text;

    // Closed as a window manager closes it, it quits cleanly (leaks found at
    // the exit of a sanitized app fail it).
    bool exited = ended;
    if (! ended)
    {
        unsigned long window = 0;
        EXPECT_TRUE (MessageLoopWait::until (
            [&] { return (window = X11TestDisplay::findWindow ("Lumo 2", appPid)) != 0; }, 30000));
        EXPECT_TRUE (X11TestDisplay::requestClose (window));
        exited = MessageLoopWait::until ([&] { return ::waitpid (appPid, &status, WNOHANG) == appPid; }, 60000);
        if (! exited)
        {
            ::kill (appPid, SIGKILL);
            ::waitpid (appPid, &status, 0);
        }
    }
    EXPECT_TRUE (exited) << "still running after the quit request";
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << "status " << status << "\n" << logAndOutput();
}
