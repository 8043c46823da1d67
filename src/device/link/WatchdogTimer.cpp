#include "device/link/WatchdogTimer.h"

WatchdogTimer::~WatchdogTimer()
{
    stopTimer();
}

void WatchdogTimer::start (int milliseconds)
{
    hasTimedOut = false;
    startTimer (milliseconds);
}

void WatchdogTimer::timerCallback()
{
    hasTimedOut = true;
    stopTimer();
}
