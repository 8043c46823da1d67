#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** Copies an image onto an instrument's removable volume with the system's
    "cp", waiting a bounded time that grows with the image's size. A copy
    still writing when its wait ends is never killed: a cut image on the
    instrument's volume is worse than a late one. It keeps running, in a
    session of its own, and a later copy of the same image onto the same
    target waits for it instead of starting a second one; another image onto
    a target still being written is refused, and so is any copy onto a
    target that a cp this process did not start still writes (one an earlier
    run left, or another instance's): each cp holds a lock on its target for
    as long as it runs. Process-wide; callable from any thread. */
class VolumeCopy
{
public:
    enum class Outcome
    {
        notStarted,
        timedOut,
        ended,
        targetBusy
    };

    /** The wait a copy of this many bytes is given: ten seconds and one more
        for every 16 KiB, the pace of a slow volume. */
    static int timeoutFor (juce::int64 bytes);

    /** Runs "cp source target" (or joins the running copy of source onto
        target) and waits up to timeoutMs, looking every 2 ms. exitCode
        receives cp's exit code when it ended; onStarted runs once cp runs,
        before the wait. shouldStop, when given, ends the wait early (the copy
        goes on). */
    static Outcome run (const juce::File& source, const juce::File& target, int timeoutMs, int& exitCode,
                        const std::function<void()>& onStarted = {}, const std::function<bool()>& shouldStop = {});

    /** Whether a copy that outlived its wait still runs. */
    static bool isLingeringCopyRunning();

private:
    VolumeCopy() = delete;
};
