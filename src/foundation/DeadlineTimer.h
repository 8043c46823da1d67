#pragma once

#include <juce_events/juce_events.h>

#include <atomic>

/** A one-shot timer on the message thread whose action never runs before its
    time has really passed. JUCE's timers may call back early: they count a new
    timer's first period from their own last wake-up. */
class DeadlineTimer : public juce::Timer
{
public:
    DeadlineTimer() = default;

    /** Starts the count again from now. */
    void startDeadline (int milliseconds);

protected:
    /** Runs once per start, on the message thread, once the time has passed. */
    virtual void deadlineReached() = 0;

private:
    void timerCallback() final;

    std::atomic<double> dueAtMs { 0.0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeadlineTimer)
};
