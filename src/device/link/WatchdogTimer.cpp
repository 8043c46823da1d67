#include "device/link/WatchdogTimer.h"

#include <cmath>

WatchdogTimer::WatchdogTimer() = default;

WatchdogTimer::~WatchdogTimer()
{
    deadline.stopTimer();
}

void WatchdogTimer::start (int milliseconds)
{
    const std::lock_guard<std::mutex> guard (lock);
    hasTimedOut = false;
    running = true;
    dueAtMs = juce::Time::getMillisecondCounterHiRes() + milliseconds;
    // Starting the framework's timer wakes its thread, and the link starts
    // the watchdog once per block of a transfer. So a deadline still pending
    // from an earlier start (stopped or not) is left to run when it comes no
    // later than this one: its expiry finds the later time and waits on for
    // the rest, on the message thread.
    if (! armed || dueAtMs < armedDueAtMs)
    {
        armed = true;
        armedDueAtMs = dueAtMs;
        deadline.startDeadline (milliseconds);
    }
}

void WatchdogTimer::stopTimer()
{
    const std::lock_guard<std::mutex> guard (lock);
    running = false;
}

bool WatchdogTimer::isTimerRunning() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return running;
}

void WatchdogTimer::expire()
{
    // The deadline may have been that of an earlier start: a start or stop
    // made meanwhile on another thread decides. A start that came in while
    // the earlier deadline ended may have seen its timer stopped: it is
    // started again for the time that is left.
    const std::lock_guard<std::mutex> guard (lock);
    armed = false;
    if (! running)
        return;
    const auto left = dueAtMs - juce::Time::getMillisecondCounterHiRes();
    if (left > 0.0)
    {
        armed = true;
        armedDueAtMs = dueAtMs;
        deadline.startDeadline ((int) std::ceil (left));
        return;
    }
    running = false;
    hasTimedOut = true;
}
