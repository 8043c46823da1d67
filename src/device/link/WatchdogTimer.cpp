#include "device/link/WatchdogTimer.h"

#include <cmath>

WatchdogTimer::~WatchdogTimer()
{
    stopTimer();
}

void WatchdogTimer::start (int milliseconds)
{
    hasTimedOut = false;
    timeoutMs = milliseconds;
    startedAtMs = juce::Time::getMillisecondCounterHiRes();
    startTimer (milliseconds);
}

void WatchdogTimer::timerCallback()
{
    const auto left =
        (double) timeoutMs.load() - (juce::Time::getMillisecondCounterHiRes() - startedAtMs.load());
    if (left >= 1.0)
    {
        startTimer ((int) std::ceil (left));
        return;
    }

    hasTimedOut = true;
    stopTimer();
}
