/*
 * Runs a child through posix_spawnp with its input on /dev/null and keeps the read end of its
 * output pipe. pid is non-zero from a successful start until reap collects the status or detach
 * drops it, and a second start is refused meanwhile. Output left in the pipe can still be read
 * after the process has ended, because outputFd stays open until the next start or the destructor.
 */
#include "platform/ToolProcess.h"

#include <poll.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
constexpr int passedDescriptorNumber = 3;
}

ToolProcess::~ToolProcess()
{
    if (pid != 0)
        kill();
    if (outputFd >= 0)
        ::close (outputFd);
}

bool ToolProcess::start (const juce::StringArray& arguments, const Options& options)
{
    if (pid != 0 || arguments.isEmpty() || arguments[0].isEmpty())
        return false;

    if (outputFd >= 0)
    {
        ::close (outputFd);
        outputFd = -1;
    }
    exitCode = -1;

    int fds[2];
    // Close-on-exec, so processes other threads start never hold the pipe open.
    if (::pipe2 (fds, O_CLOEXEC) != 0)
        return false;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2 (&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2 (&actions, fds[1], STDERR_FILENO);
    // Comes after the two pipe copies: if the pipe's write end happened to be descriptor 3, this
    // would replace it.
    if (options.passedDescriptor >= 0)
        posix_spawn_file_actions_adddup2 (&actions, options.passedDescriptor, passedDescriptorNumber);

    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    if (options.ownSession)
        posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSID);

    // argv points into these strings, so storage is filled completely before any pointer is taken;
    // growing it later could move them.
    std::vector<std::string> storage;
    for (const auto& a : arguments)
        storage.push_back (a.toStdString());
    std::vector<char*> argv;
    for (auto& s : storage)
        argv.push_back (s.data());
    argv.push_back (nullptr);

    pid_t child = 0;
    // Returns the error number itself instead of setting errno. The parent's write end is closed
    // afterwards in either case, or reads would never see the end of the output.
    const auto result = ::posix_spawnp (&child, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy (&attributes);
    posix_spawn_file_actions_destroy (&actions);
    ::close (fds[1]);

    if (result != 0)
    {
        ::close (fds[0]);
        return false;
    }

    pid = child;
    outputFd = fds[0];
    return true;
}

int ToolProcess::readOutput (void* dest, int size)
{
    if (outputFd < 0 || size <= 0)
        return 0;

    for (;;)
    {
        const auto n = ::read (outputFd, dest, (size_t) size);
        if (n >= 0)
            return (int) n;
        if (errno != EINTR)
            return 0;
    }
}

int ToolProcess::readOutput (void* dest, int size, int waitMs)
{
    if (outputFd < 0 || size <= 0)
        return 0;

    pollfd ready { outputFd, POLLIN, 0 };
    int r;
    do
        r = ::poll (&ready, 1, juce::jmax (0, waitMs));
    while (r < 0 && errno == EINTR);
    // Only a timeout gives -1. A closed pipe also ends the poll, and the read below then returns
    // 0.
    if (r == 0)
        return -1;
    return readOutput (dest, size);
}

void ToolProcess::reap (bool block)
{
    if (pid == 0)
        return;

    int status = 0;
    pid_t r;
    do
        r = ::waitpid (pid, &status, block ? 0 : WNOHANG);
    while (r < 0 && errno == EINTR);

    if (r == 0)
        return; // still running

    // A program that returns 3 gives 3; one ended by SIGKILL, signal 9, gives 128 + 9 = 137.
    if (r == pid)
        exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : WIFSIGNALED (status) ? 128 + WTERMSIG (status) : 1;
    else
        exitCode = 1; // lost track of it: never a success

    // Once reaped, the number may be given to another process, so it is cleared before a later
    // kill could use it.
    pid = 0;
}

bool ToolProcess::isRunning()
{
    reap (false);
    return pid != 0;
}

bool ToolProcess::waitForExit (int timeoutMs, int pollMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);
    for (;;)
    {
        // Looked at before the clock, so a timeout of 0 still checks once and reaps a process that
        // has ended.
        if (! isRunning())
            return true;
        if (juce::Time::getMillisecondCounter() >= deadline)
            return false;
        juce::Thread::sleep (juce::jmax (1, pollMs));
    }
}

int ToolProcess::waitUntilEnded()
{
    reap (true);
    return exitCode;
}

void ToolProcess::detach()
{
    pid = 0;
}

void ToolProcess::kill()
{
    if (pid == 0)
        return;
    ::kill (pid, SIGKILL);
    reap (true);
}
