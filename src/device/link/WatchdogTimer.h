#pragma once

#include "device/link/DeadlineTimer.h"

#include <atomic>

/** A one-shot time-out on the message thread: the owner starts it and reads
    hasTimedOut from any thread; it fires at most once per start. */
class WatchdogTimer : public DeadlineTimer
{
public:
    WatchdogTimer() = default;
    ~WatchdogTimer() override;

    /** Clears hasTimedOut and starts the time-out. */
    void start (int milliseconds);

    /** True when built, and after a started time-out has passed. */
    std::atomic<bool> hasTimedOut { true };

private:
    void deadlineReached() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WatchdogTimer)
};
