#pragma once

#include "foundation/DeadlineTimer.h"

#include <atomic>
#include <mutex>

/** A one-shot time-out that any thread may start, stop and ask about; it
    fires on the message thread, at most once per start. The link's threads
    start and stop it while its time passes on the message thread, so it
    keeps its own running state instead of asking the framework's timer,
    whose state may only be read on the message thread. A stop leaves the
    framework's timer to run out, and a start whose time comes no earlier
    than the one it counts to leaves it alone, so that starting the watchdog
    block after block of a transfer does not wake the framework's timer
    thread each time. */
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
    bool armed = false;   // the framework's timer counts down to armedDueAtMs
    double armedDueAtMs = 0.0;
    Deadline deadline { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WatchdogTimer)
};
