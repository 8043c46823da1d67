#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** A named thread that runs its callable once each time it is signalled.
    Signals given while the callable runs merge into one further run. Asking
    the thread to stop wakes it, so stopping never waits for a signal. */
class SignaledThread : public juce::Thread, private juce::Thread::Listener
{
public:
    explicit SignaledThread (const juce::String& name);
    ~SignaledThread() override;

    void run() override;

    /** Wakes the thread for one run of the callable. */
    void signal() { event.signal(); }

    /** Set before the thread starts. */
    std::function<void()> callable;

private:
    void exitSignalSent() override { event.signal(); }

    juce::WaitableEvent event; // auto-reset: one signal wakes one wait

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SignaledThread)
};
