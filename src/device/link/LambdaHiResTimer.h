#pragma once

#include <juce_events/juce_events.h>

#include <functional>

/** A named high-resolution timer that calls its callable on the timer's own
    thread (not the message thread). */
class LambdaHiResTimer : public juce::HighResolutionTimer
{
public:
    explicit LambdaHiResTimer (const juce::String& timerName) : name (timerName) {}
    ~LambdaHiResTimer() override;

    void hiResTimerCallback() override;

    const juce::String& getName() const { return name; }

    /** Set before the timer starts. */
    std::function<void()> callable;

private:
    const juce::String name;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LambdaHiResTimer)
};
