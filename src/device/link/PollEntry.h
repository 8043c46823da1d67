#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>

/** One value the link polls while connected: the flag that keeps one request
    in flight at a time, the callable that queues the request, the value's
    group and parameter, and the state that lets a value just set win over a
    stale reply.

    pendingSet and pendingSince are written on the message and send threads and
    read on the event thread, so they are atomics; copying an entry copies
    their current values. */
struct PollEntry
{
    PollEntry() = default;
    PollEntry (const PollEntry& other) { *this = other; }
    PollEntry& operator= (const PollEntry& other);

    std::atomic<bool>* inFlight = nullptr;
    std::function<void()> poll;
    juce::uint8 group = 0;
    juce::uint16 parameter = 0;
    std::atomic<bool> pendingSet { false };
    std::atomic<juce::uint32> pendingSince { 0 };
    juce::var pendingValue;
};
