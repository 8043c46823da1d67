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
    deadline.startDeadline (milliseconds);
}

void WatchdogTimer::stopTimer()
{
    const std::lock_guard<std::mutex> guard (lock);
    running = false;
    deadline.stopTimer();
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
    if (! running)
        return;
    const auto left = dueAtMs - juce::Time::getMillisecondCounterHiRes();
    if (left > 0.0)
    {
        deadline.startDeadline ((int) std::ceil (left));
        return;
    }
    running = false;
    hasTimedOut = true;
}
