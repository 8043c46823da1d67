/*
 * Keeps reported statuses and their times in two parallel vectors under one lock, so one thread
 * can record while another counts, copies or waits.
 */
#include "support/StatusRecorder.h"

#include "support/MessageLoopWait.h"

#include <juce_core/juce_core.h>

#include <algorithm>

void StatusRecorder::record (NuvraCommStatus status, uint16_t detail)
{
    std::lock_guard<std::mutex> l (lock);
    recorded.push_back ({ status, detail });
    // Has the same index as the entry just added, which firstTimeOf() relies on.
    times.push_back (juce::Time::getMillisecondCounterHiRes());
}

std::vector<StatusRecorder::Entry> StatusRecorder::entries() const
{
    std::lock_guard<std::mutex> l (lock);
    return recorded;
}

std::vector<NuvraCommStatus> StatusRecorder::statuses() const
{
    std::vector<NuvraCommStatus> result;
    // entries() takes the lock itself and returns a copy; holding the lock here as well would
    // deadlock.
    for (auto& e : entries())
        result.push_back (e.first);
    return result;
}

int StatusRecorder::count (NuvraCommStatus status) const
{
    std::lock_guard<std::mutex> l (lock);
    return (int) std::count_if (recorded.begin(), recorded.end(), [&] (const Entry& e) { return e.first == status; });
}

void StatusRecorder::clear()
{
    std::lock_guard<std::mutex> l (lock);
    recorded.clear();
    times.clear();
}

bool StatusRecorder::waitFor (NuvraCommStatus status, int timeoutMs, int times) const
{
    // The lock is held only inside count(), so record() can get in between checks.
    return MessageLoopWait::until ([&] { return count (status) >= times; }, timeoutMs);
}

double StatusRecorder::firstTimeOf (NuvraCommStatus status) const
{
    std::lock_guard<std::mutex> l (lock);
    for (size_t i = 0; i < recorded.size(); ++i)
        if (recorded[i].first == status)
            return times[i];
    return 0;
}
