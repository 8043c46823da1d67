#pragma once

#include "device/link/DeadlineTimer.h"

#include <atomic>
#include <mutex>

/** A one-shot time-out that any thread may start, stop and ask about; it
    fires on the message thread, at most once per start. The link's threads
    start and stop it while its time passes on the message thread, so it
    keeps its own running state instead of asking the framework's timer,
    whose state may only be read on the message thread. */
class WatchdogTimer
{
public:
    WatchdogTimer();
    ~WatchdogTimer();

    /** Clears hasTimedOut and starts the time-out again from now. */
    void start (int milliseconds);

    /** Stops the time-out; hasTimedOut keeps its value. */
    void stopTimer();

    /** True from a start until the time-out passes or is stopped. */
    bool isTimerRunning() const;

    /** True when built, and after a started time-out has passed. */
    std::atomic<bool> hasTimedOut { true };

private:
    struct Deadline : public DeadlineTimer
    {
        explicit Deadline (WatchdogTimer& watchdog) : owner (watchdog) {}
        void deadlineReached() override { owner.expire(); }
        WatchdogTimer& owner;
    };

    /** On the message thread, once the time of some start has passed. */
    void expire();

    mutable std::mutex lock;
    bool running = false;
    double dueAtMs = 0.0; // of the latest start
    Deadline deadline { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WatchdogTimer)
};
