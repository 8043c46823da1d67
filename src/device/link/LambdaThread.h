#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** A named thread that calls its callable over and over until asked to stop.
    The callable waits or sleeps itself when it has nothing to do. */
class LambdaThread : public juce::Thread
{
public:
    explicit LambdaThread (const juce::String& name) : juce::Thread (name) {}
    ~LambdaThread() override;

    void run() override;

    /** Set before the thread starts. */
    std::function<void()> callable;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LambdaThread)
};
