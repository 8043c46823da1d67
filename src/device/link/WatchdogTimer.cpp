#include "device/link/WatchdogTimer.h"

WatchdogTimer::~WatchdogTimer()
{
    stopTimer();
}

void WatchdogTimer::start (int milliseconds)
{
    hasTimedOut = false;
    startDeadline (milliseconds);
}

void WatchdogTimer::deadlineReached()
{
    hasTimedOut = true;
}
