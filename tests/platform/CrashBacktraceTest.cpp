#include "platform/CrashBacktrace.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <csignal>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// The walk of a stack a crash corrupted: it faults.
int faultingWalk (void**, int)
{
    volatile int* nowhere = nullptr;
    *nowhere = 1;
    return 0;
}

int pipeEnds[2];
CrashBacktrace::Walk walkUnderTest = nullptr;

void onCrash (int)
{
    const bool complete = CrashBacktrace::write (pipeEnds[1], walkUnderTest);
    const char* end = complete ? "walked\n" : "ended\n";
    ::write (pipeEnds[1], end, std::strlen (end));
    _exit (0);
}

/** What a child that crashes with the walk writes from its crash handler. */
juce::String reportOf (CrashBacktrace::Walk walk)
{
    if (::pipe (pipeEnds) != 0)
        return {};
    const auto child = ::fork();
    if (child == 0)
    {
        walkUnderTest = walk;
        CrashBacktrace::prepare();
        // As the framework installs a crash handler: the signal blocked while it runs.
        ::signal (SIGSEGV, onCrash);
        std::raise (SIGSEGV);
        _exit (1);
    }
    ::close (pipeEnds[1]);
    juce::MemoryOutputStream text;
    char buffer[4096];
    for (ssize_t n; (n = ::read (pipeEnds[0], buffer, sizeof (buffer))) > 0;)
        text.write (buffer, (size_t) n);
    ::close (pipeEnds[0]);
    int status = 0;
    ::waitpid (child, &status, 0);
    return WIFEXITED (status) && WEXITSTATUS (status) == 0 ? text.toString() : "exit status " + juce::String (status);
}
} // namespace

TEST (CrashBacktrace, WritesTheFramesAndAFaultWhileWalkingEndsTheWalkWithANote)
{
    const auto walked = reportOf (nullptr);
    EXPECT_TRUE (walked.contains ("lumo2_tests")) << walked;
    EXPECT_TRUE (walked.endsWith ("walked\n")) << walked;

    const auto ended = reportOf (faultingWalk);
    EXPECT_EQ (ended, "(the stack could not be walked further)\nended\n");
}
