#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** Copies an image onto an instrument's removable volume with the system's
    "cp", waiting a bounded time. A copy that outlives its wait is kept
    running; before any later copy starts it is ended and reaped, so two
    copies never write onto a volume at once. Process-wide; callable from
    any thread (one copy at a time). */
class VolumeCopy
{
public:
    enum class Outcome
    {
        notStarted,
        timedOut,
        ended
    };

    /** Runs "cp source target" and waits up to timeoutMs, looking every 2 ms.
        exitCode receives cp's exit code when it ended; onStarted runs once cp
        has started, before the wait. */
    static Outcome run (const juce::File& source, const juce::File& target, int timeoutMs, int& exitCode,
                        const std::function<void()>& onStarted = {});

    /** Whether a copy that outlived its wait still runs. */
    static bool isLingeringCopyRunning();

private:
    VolumeCopy() = delete;
};
