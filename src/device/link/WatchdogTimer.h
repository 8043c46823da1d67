#pragma once

#include <juce_events/juce_events.h>

#include <atomic>

/** A one-shot time-out on the message thread: the owner starts it and reads
    hasTimedOut from any thread; it fires at most once per start. */
class WatchdogTimer : public juce::Timer
{
public:
    WatchdogTimer() = default;
    ~WatchdogTimer() override;

    /** Clears hasTimedOut and starts the time-out. */
    void start (int milliseconds);

    void timerCallback() override;

    /** True when built, and after a started time-out has passed. */
    std::atomic<bool> hasTimedOut { true };

private:
    // The message thread's timers may call back early (they count a new
    // timer's first period from their own last wake-up), so the callback
    // checks the time really passed before it reports the time-out.
    std::atomic<double> startedAtMs { 0.0 };
    std::atomic<int> timeoutMs { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WatchdogTimer)
};
