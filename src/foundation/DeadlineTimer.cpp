/*
 * Re-arms the timer until the stored due time has passed.
 */
#include "foundation/DeadlineTimer.h"

#include <cmath>

void DeadlineTimer::startDeadline (int milliseconds)
{
    dueAtMs = juce::Time::getMillisecondCounterHiRes() + milliseconds;
    startTimer (milliseconds);
}

void DeadlineTimer::timerCallback()
{
    const auto left = dueAtMs.load() - juce::Time::getMillisecondCounterHiRes();
    if (left > 0.0)
    {
        startTimer ((int) std::ceil (left));
        return;
    }

    // Stopped before the action, so that deadlineReached can start a new deadline.
    stopTimer();
    deadlineReached();
}
