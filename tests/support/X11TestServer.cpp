/*
 * Runs Xvfb and, on request, openbox as child processes of the test, each held in a function-local
 * static whose destructor terminates and reaps it. start() forks the server with a pipe as its fd
 * 3, reads the display number back through that pipe, points DISPLAY at it and creates the atoms.
 * startWindowManager() needs that server first and polls until a manager shows up on it. A pid
 * above 0 marks a child as started, and both functions then return true at once.
 */
#include "support/X11TestServer.h"

#include "support/X11TestDisplay.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
constexpr int startTimeoutMs = 60000;

/** The running server: stopped and reaped when the process ends. */
struct Server
{
    ~Server() { stop(); }

    void stop()
    {
        // The guard must come before kill(), which takes 0 or a negative pid as a process group or
        // as every process it may signal.
        if (pid <= 0)
            return;
        ::kill (pid, SIGTERM);
        int status = 0;
        ::waitpid (pid, &status, 0);
        pid = 0;
    }

    pid_t pid = 0;
    juce::String name;
};

Server& server()
{
    static Server s;
    return s;
}

/** Made after the server, so stopped before it. */
Server& windowManager()
{
    static Server s;
    return s;
}

/** In the forked child: keepFd (when not negative) as fd 3, nothing else
    of the test's open files (the instrument's pseudo-terminal among them),
    and death with the test process; then the program. Only
    async-signal-safe calls. */
[[noreturn]] void execChild (const char* const argv[], int keepFd, pid_t parent)
{
    ::prctl (PR_SET_PDEATHSIG, SIGKILL);
    // If the test process died between fork() and prctl(), the death signal would never come; a
    // changed parent pid reveals that case.
    if (::getppid() != parent)
        ::_exit (127);
    constexpr int firstClosed = 3;
    if (keepFd >= 0 && keepFd != firstClosed && ::dup2 (keepFd, firstClosed) < 0)
        ::_exit (127);
    // With keepFd 8, fd 3 is the copy and closing starts at 4, which takes the original 8 too;
    // with -1 it starts at 3.
    const int closeFrom = keepFd >= 0 ? firstClosed + 1 : firstClosed;
    // Where the kernel refuses close_range, the loop closes descriptors up to 4095 one by one.
    if (::syscall (SYS_close_range, closeFrom, ~0u, 0) != 0)
        for (int fd = closeFrom; fd < 4096; ++fd)
            ::close (fd);
    const int devNull = ::open ("/dev/null", O_RDWR);
    if (devNull >= 0)
    {
        ::dup2 (devNull, 0);
        ::dup2 (devNull, 1);
        ::dup2 (devNull, 2);
    }
    ::execvp (argv[0], const_cast<char* const*> (argv));
    ::_exit (127);
}

/** Forks the child that runs the program; its pid, or -1. */
pid_t spawn (const char* const argv[], int keepFd)
{
    const auto parent = ::getpid();
    const auto child = ::fork();
    if (child == 0)
        execChild (argv, keepFd, parent);
    return child;
}

/** Reads the display number the server writes once it takes connections. */
juce::String readDisplayNumber (int readFd, pid_t child)
{
    juce::String number;
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) startTimeoutMs;
    for (;;)
    {
        // The rest of the time is worked out anew in each round, so interrupted calls do not
        // extend the wait, and the check before poll() keeps the unsigned subtraction from
        // wrapping.
        const auto now = juce::Time::getMillisecondCounter();
        if (now >= deadline)
            return {};
        pollfd p { readFd, POLLIN, 0 };
        const int ready = ::poll (&p, 1, (int) (deadline - now));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return {};
        char c = 0;
        const auto got = ::read (readFd, &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        // For "57\n" the result is "57". waitpid() with WNOHANG returns 0 only while the child
        // still runs, so a number from a server that has already exited counts as none.
        if (got <= 0 || c == '\n')
            return number.isNotEmpty() && ::waitpid (child, nullptr, WNOHANG) == 0 ? number : juce::String();
        number += juce::String::charToString ((juce::juce_wchar) (unsigned char) c);
    }
}
} // namespace

bool X11TestServer::start (juce::String& error)
{
    auto& s = server();
    if (s.pid > 0)
        return true;

    int fds[2] = { -1, -1 };
    if (::pipe2 (fds, O_CLOEXEC) != 0)
    {
        error = "no pipe for the display number";
        return false;
    }
    const char* const argv[] = { "Xvfb",         "-displayfd", "3",         "-screen", "0",
                                 "1920x1080x24", "-noreset",   "-nolisten", "tcp",     nullptr };
    // The parent closes its own write end right after the fork; otherwise read() could not report
    // end of file when the server dies early, and the wait would last the whole timeout.
    const auto child = spawn (argv, fds[1]);
    ::close (fds[1]);
    if (child < 0)
    {
        ::close (fds[0]);
        error = "fork failed";
        return false;
    }
    s.pid = child;
    const auto number = readDisplayNumber (fds[0], child);
    ::close (fds[0]);
    if (number.isEmpty() || ! number.containsOnly ("0123456789"))
    {
        s.stop();
        error = "Xvfb did not start or took no connections within " + juce::String (startTimeoutMs / 1000) + " s";
        return false;
    }
    s.name = ":" + number;
    ::setenv ("DISPLAY", s.name.toRawUTF8(), 1);
    // Must follow setenv, because the helper connects to $DISPLAY. The atoms outlast its closed
    // connection because the server runs with -noreset.
    if (! X11TestDisplay::internWindowManagerAtomsAndDisconnect())
    {
        error = "no connection to the test's own display " + s.name;
        return false;
    }
    return true;
}

bool X11TestServer::startWindowManager (juce::String& error)
{
    if (server().pid <= 0)
    {
        error = "no server of this process's own to manage";
        return false;
    }
    auto& wm = windowManager();
    if (wm.pid > 0)
        return true;
    // Asked before the fork, since a foreign manager would satisfy the wait loop below at once.
    if (X11TestDisplay::hasWindowManager())
    {
        error = "another window manager runs on " + server().name;
        return false;
    }
    if (! juce::File ("/usr/bin/openbox").existsAsFile())
    {
        error = "openbox is not installed (scripts/install-deps.sh installs it)";
        return false;
    }
    const char* const argv[] = { "openbox", "--sm-disable", nullptr };
    wm.pid = spawn (argv, -1);
    if (wm.pid < 0)
    {
        wm.pid = 0;
        error = "fork failed";
        return false;
    }
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) startTimeoutMs;
    while (! X11TestDisplay::hasWindowManager())
    {
        // A nonzero waitpid() result means that openbox has ended or cannot be waited for, so the
        // loop gives up before the deadline.
        if (juce::Time::getMillisecondCounter() >= deadline || ::waitpid (wm.pid, nullptr, WNOHANG) != 0)
        {
            wm.stop();
            error = "openbox did not take the screen within " + juce::String (startTimeoutMs / 1000) + " s";
            return false;
        }
        juce::Thread::sleep (20);
    }
    return true;
}

juce::String X11TestServer::displayName()
{
    return server().name;
}
