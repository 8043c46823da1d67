#pragma once

#include <juce_core/juce_core.h>

/** One child process started with an argument list and no shell: the first
    argument is the program (searched on PATH when it holds no "/"), every
    other argument reaches it unchanged, empty ones included. Standard output
    and standard error arrive on one pipe. Unlike a plain fork and exec, a
    program that cannot be run is reported by start, and the exit status is
    the real one (a process ended by a signal never reads as success). The
    destructor ends a process still running and reaps it. */
class ToolProcess
{
public:
    /** How the program is started, beyond its arguments. */
    struct Options
    {
        /** In a session (and process group) of its own: a terminal's
            interrupt or hang-up that ends this program leaves it running. */
        bool ownSession = false;
        /** A descriptor the program receives as its descriptor 3 (kept open
            across the exec), or -1. */
        int passedDescriptor = -1;
    };

    ToolProcess() = default;
    ~ToolProcess();

    /** Starts the program; false when it cannot be started. */
    bool start (const juce::StringArray& arguments, const Options& options);
    bool start (const juce::StringArray& arguments) { return start (arguments, Options()); }

    /** Reads up to size bytes of output; 0 once the output has ended. */
    int readOutput (void* dest, int size);

    /** As readOutput, waiting at most waitMs for output: -1 when none came. */
    int readOutput (void* dest, int size, int waitMs);

    /** Whether the process still runs; reaps it when it has ended. */
    bool isRunning();

    /** Waits up to timeoutMs, looking every pollMs; true when it has ended. */
    bool waitForExit (int timeoutMs, int pollMs);

    /** Blocks until the process has ended; returns getExitCode. */
    int waitUntilEnded();

    /** Ends the process (SIGKILL) and reaps it. */
    void kill();

    /** Lets a running process go on without this object: it is neither ended
        nor reaped here, and its output is no longer read. */
    void detach();

    /** The exit code once ended: the program's own, or 128 + the signal that
        ended it; -1 while it runs or when it never started. */
    int getExitCode() const { return exitCode; }

private:
    void reap (bool block);

    int pid = 0;
    int outputFd = -1;
    int exitCode = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToolProcess)
};
