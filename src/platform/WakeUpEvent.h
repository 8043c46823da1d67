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
        For the first spinFor of that time (when given) it keeps looking at
        the event instead of sleeping: for a hand-over due within
        microseconds, which then costs neither side a system call nor the
        waiter the time a sleeping thread takes to run again. Between looks
        it gives its processor to any other thread ready to run there, so a
        spinning waiter holds up no one on a busy machine; still, it keeps a
        processor awake, so the bound must stay short. When a few spins in a
        row ran out, the waits of the next few milliseconds sleep at once:
        where the hand-over keeps coming later than the spin lasts (a slow
        device), spinning only costs. */
    bool wait (int timeoutMs, std::chrono::nanoseconds spinFor = std::chrono::nanoseconds::zero()) const;

    /** False while waits sleep at once after missed spins: a signaller may
        then leave out a wake-up meant only to start a spin. */
    bool wouldSpin() const;

    void signal() const;

private:
    using Clock = std::chrono::steady_clock;

    /** After this many spins in a row ran out, waits sleep at once for noSpinAfterMisses. */
    static constexpr int missesBeforePause = 4;
    static constexpr std::chrono::milliseconds noSpinAfterMisses { 5 };

    /** Spins until signalled (true) or until spinEnd. */
    bool spinUntilSignalled (Clock::time_point spinEnd) const;

    mutable std::atomic<int> triggered { 0 }; // 1: signalled, not yet taken by a wait
    mutable std::atomic<Clock::rep> noSpinUntil { 0 }; // steady clock ticks; waits before it do not spin
    mutable std::atomic<int> missesInARow { 0 };
    mutable std::atomic<int> waiters { 0 };
#if ! JUCE_LINUX
    mutable std::mutex mutex;
    mutable std::condition_variable condition;
#endif

    JUCE_DECLARE_NON_COPYABLE (WakeUpEvent)
};
