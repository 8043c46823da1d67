#pragma once

#include "foundation/RecursivePriorityMutex.h"

#include <juce_core/juce_core.h>

/** The background writer behind DebugLog. Callers append formatted lines to one
    of two buffers under a short lock; every 100 ms while lines come, this
    thread swaps the buffers and hands the lines to the installed juce::Logger,
    or to standard error when none is installed, so no caller ever waits for
    the disk. While nothing is logged the thread sleeps. */
class NuvraLogger : public juce::Thread
{
public:
    NuvraLogger();
    ~NuvraLogger() override;

    /** Appends one finished line to the active buffer, and wakes the writer
        once the lock is released. */
    void append (const juce::String& line);

    /** Appends one finished line with the lock already held by the caller.
        True when the writer sleeps and must be woken (wakeWriter) once the
        caller has released the lock: a writer woken under it would at once
        wait for the logging thread, MIDI input among them. */
    [[nodiscard]] bool appendHeld (const juce::String& line);

    /** Ends the writer's sleep. Called without the lock held. */
    void wakeWriter() { notify(); }

    /** Writes and empties the active buffer now, under the lock. */
    void flushActiveBuffer();

    /** Writes the active buffer's lines straight to a file descriptor, each
        ending in CR LF, without allocating: the crash report calls it inside
        a signal handler, where the crash may have come from inside malloc.
        Gives up when the lock cannot be taken within the given time (the
        crash report must not hang on a thread that died holding it).
        Returns false when it gave up. */
    bool tryWriteActiveBufferTo (int fileDescriptor, int timeoutMs);

    /** Waits until everything appended before the call has been written, or the
        time-out passes. */
    bool waitUntilFlushed (int timeoutMs);

    /** Writes one message to the installed logger, else to standard error. */
    static void writeOut (const juce::String& message);

    /** Writes the bytes to the file descriptor whole, with write(2) only
        (safe inside a signal handler). */
    static void writeAll (int fileDescriptor, const char* bytes, size_t count);

    /** Makes logger the one lines are handed to from now on (nullptr: standard
        error). Returns once no line is being handed to the logger it replaces,
        so that one may then be destroyed. */
    static void setCurrentLogger (juce::Logger* logger);

    static NuvraLogger& getInstance();

    static constexpr int flushIntervalMs = 100;

    /** The lock that guards the buffers (held only to append or swap). */
    RecursivePriorityMutex& getLock() { return lock; }

    void run() override;

private:
    void writeBuffer (juce::StringArray& buffer);

    RecursivePriorityMutex lock;
    // Held while lines are handed to the installed logger, and to replace it.
    // Taken after lock, never before it.
    RecursivePriorityMutex outputLock;
    juce::StringArray buffers[2];
    int activeBuffer = 0;
    // Set by the writer, under lock, when it sleeps until a line is appended.
    bool writerIdle = false;
    juce::WaitableEvent runningEvent;
    std::atomic<juce::uint64> appended { 0 }, written { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NuvraLogger)
};
