#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

/** An auto-reset event for handing work to a waiting thread: signal() wakes
    a wait, or lets the next wait return at once; a successful wait resets
    it. A signal given while nobody waits costs no system call, and the woken
    thread runs on at once: unlike juce::WaitableEvent, which wakes its waiter
    while still holding its lock, so that the waiter first blocks again on
    that lock. */
class WakeUpEvent
{
public:
    WakeUpEvent() = default;

    /** Waits at most timeoutMs (forever when negative); true when signalled.
        The waiter sleeps: a link thread keeps no processor awake while it
        waits for bytes that take a transport's time to come. */
    bool wait (int timeoutMs) const;

    void signal() const;

private:
    using Clock = std::chrono::steady_clock;

    mutable std::atomic<int> triggered { 0 }; // 1: signalled, not yet taken by a wait
    mutable std::atomic<int> waiters { 0 };
#if ! JUCE_LINUX
    mutable std::mutex mutex;
    mutable std::condition_variable condition;
#endif

    JUCE_DECLARE_NON_COPYABLE (WakeUpEvent)
};
