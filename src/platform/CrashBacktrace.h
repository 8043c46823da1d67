#pragma once

/** The frames of a crash report, written from inside the crash's signal
    handler with write(2) only. A crash may leave the stack corrupt (a
    decoder that wrote past a failed allocation): walking it can fault again,
    and a second fault inside the handler, whose signal is blocked there,
    makes the system kill the process before a frame is written. Such a
    fault ends the walk with a note instead. */
class CrashBacktrace
{
public:
    /** Collects up to size return addresses of the calling thread; returns
        how many. The system's unwinder unless a test stands in for it. */
    using Walk = int (*) (void** frames, int size);

    /** Loads what the walk needs ahead of any crash: the unwinder's first
        use loads a library, which allocates. */
    static void prepare();

    /** Writes the calling thread's frames, one a line, to the descriptor;
        false when a fault ended the walk (its note is written instead). */
    static bool write (int fileDescriptor, Walk walk = nullptr);
};
