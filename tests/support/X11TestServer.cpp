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

/** In the forked child: the pipe as the server's display fd, nothing else
    of the test's open files (the instrument's pseudo-terminal among them),
    and death with the test process. Only async-signal-safe calls. */
[[noreturn]] void execServer (int writeFd, pid_t parent)
{
    ::prctl (PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
        ::_exit (127);
    constexpr int displayFd = 3;
    if (writeFd != displayFd && ::dup2 (writeFd, displayFd) < 0)
        ::_exit (127);
    if (::syscall (SYS_close_range, displayFd + 1, ~0u, 0) != 0)
        for (int fd = displayFd + 1; fd < 4096; ++fd)
            ::close (fd);
    const int devNull = ::open ("/dev/null", O_RDWR);
    if (devNull >= 0)
    {
        ::dup2 (devNull, 0);
        ::dup2 (devNull, 1);
        ::dup2 (devNull, 2);
    }
    const char* const argv[] = { "Xvfb", "-displayfd", "3", "-screen", "0", "1920x1080x24",
                                 "-noreset", "-nolisten", "tcp", nullptr };
    ::execvp ("Xvfb", const_cast<char* const*> (argv));
    ::_exit (127);
}

/** Reads the display number the server writes once it takes connections. */
juce::String readDisplayNumber (int readFd, pid_t child)
{
    juce::String number;
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) startTimeoutMs;
    for (;;)
    {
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
    const auto parent = ::getpid();
    const auto child = ::fork();
    if (child == 0)
    {
        ::close (fds[0]);
        execServer (fds[1], parent);
    }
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
    if (! X11TestDisplay::internWindowManagerAtomsAndDisconnect())
    {
        error = "no connection to the test's own display " + s.name;
        return false;
    }
    return true;
}

juce::String X11TestServer::displayName()
{
    return server().name;
}
