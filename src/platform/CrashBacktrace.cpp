#include "platform/CrashBacktrace.h"

#include <csetjmp>
#include <csignal>
#include <cstring>
#include <execinfo.h>
#include <unistd.h>

namespace
{
sigjmp_buf walkExit;

int systemWalk (void** frames, int size)
{
    return ::backtrace (frames, size);
}

void endWalk (int)
{
    siglongjmp (walkExit, 1);
}

void writeText (int fd, const char* text)
{
    for (auto left = std::strlen (text); left > 0;)
    {
        const auto n = ::write (fd, text, left);
        if (n <= 0)
            return;
        text += n;
        left -= (size_t) n;
    }
}
} // namespace

void CrashBacktrace::prepare()
{
    void* frame[1];
    systemWalk (frame, 1);
}

bool CrashBacktrace::write (int fileDescriptor, Walk walk)
{
    // Kept where a jump back from a fault leaves them as they were.
    static Walk activeWalk;
    static int fd;
    activeWalk = walk != nullptr ? walk : systemWalk;
    fd = fileDescriptor;

    // A fault of the walk comes back here. The crash's own signal is blocked
    // while its handler runs: unblocked for the walk, and restored after.
    const int faults[] = { SIGSEGV, SIGBUS, SIGILL, SIGFPE };
    struct sigaction onFault
    {
    }, previous[4];
    onFault.sa_handler = endWalk;
    sigemptyset (&onFault.sa_mask);
    sigset_t faultSet, previousMask;
    sigemptyset (&faultSet);
    for (size_t i = 0; i < 4; ++i)
    {
        ::sigaction (faults[i], &onFault, &previous[i]);
        sigaddset (&faultSet, faults[i]);
    }
    ::pthread_sigmask (SIG_UNBLOCK, &faultSet, &previousMask);

    static void* frames[128];
    volatile bool complete = false;
    if (sigsetjmp (walkExit, 1) == 0)
    {
        const int count = activeWalk (frames, 128);
        ::backtrace_symbols_fd (frames, count, fd);
        complete = true;
    }
    else
        writeText (fd, "(the stack could not be walked further)\n");

    ::pthread_sigmask (SIG_SETMASK, &previousMask, nullptr);
    for (size_t i = 0; i < 4; ++i)
        ::sigaction (faults[i], &previous[i], nullptr);
    return complete;
}
