#include "platform/WakeUpEvent.h"

#include <chrono>

#if JUCE_LINUX
    #include <cerrno>
    #include <ctime>
    #include <linux/futex.h>
    #include <sys/syscall.h>
    #include <unistd.h>
#endif

namespace
{

#if JUCE_LINUX
/** Sleeps while *word is 0, at most until the deadline (none when forever). */
void sleepWhileZero (std::atomic<int>& word, bool forever, std::chrono::steady_clock::time_point deadline)
{
    timespec relative {};
    if (! forever)
    {
        const auto left =
            std::chrono::duration_cast<std::chrono::nanoseconds> (deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return;
        relative.tv_sec = (time_t) (left / 1000000000);
        relative.tv_nsec = (long) (left % 1000000000);
    }
    static_assert (sizeof (std::atomic<int>) == sizeof (int), "the futex word is the atomic's int");
    ::syscall (SYS_futex, reinterpret_cast<int*> (&word), FUTEX_WAIT_PRIVATE, 0, forever ? nullptr : &relative, nullptr,
               0);
}
#endif

} // namespace

bool WakeUpEvent::wait (int timeoutMs) const
{
    const bool forever = timeoutMs < 0;
    // A wait without end reads no clock.
    const auto deadline = forever ? Clock::time_point() : Clock::now() + std::chrono::milliseconds (timeoutMs);

    for (;;)
    {
        if (triggered.exchange (0) == 1)
            return true;
        if (! forever && Clock::now() >= deadline)
            return false;

        // Counted before the word is looked at again, so a signal either sees
        // this waiter and wakes it, or is seen by the sleep, which then
        // returns at once.
        ++waiters;
#if JUCE_LINUX
        sleepWhileZero (triggered, forever, deadline);
#else
        {
            std::unique_lock<std::mutex> lock (mutex);
            const auto isTriggered = [this] { return triggered.load() == 1; };
            if (forever)
                condition.wait (lock, isTriggered);
            else
                condition.wait_until (lock, deadline, isTriggered);
        }
#endif
        --waiters;
    }
}

void WakeUpEvent::signal() const
{
    if (triggered.exchange (1) == 1 || waiters.load() == 0)
        return;
#if JUCE_LINUX
    ::syscall (SYS_futex, reinterpret_cast<int*> (&triggered), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
#else
    {
        // Taken and released, so a waiter between its look and its sleep has gone to sleep.
        const std::lock_guard<std::mutex> lock (mutex);
    }
    condition.notify_one();
#endif
}
