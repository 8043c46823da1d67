#pragma once

#include <juce_events/juce_events.h>

/** Keeps input from waiting in the display's client queue. The framework
    reads the X connection when data arrives on its socket; a call that
    reads replies from the server at another time (painting, window queries)
    can take input events into the client library's queue with them, where
    the message loop does not see them until more data arrives: a click or
    key then waits for the next mouse move. The pump hands that queue to the
    framework's reader a few dozen times a second, which costs nothing when
    it is empty. Message thread only; a no-op on a display-less system. */
class DisplayEventPump : private juce::Timer
{
public:
    DisplayEventPump();
    ~DisplayEventPump() override;

    /** How often the queue is looked at. */
    static constexpr int intervalMs = 30;

    /** Hands what the client library has queued to the framework's reader
        now; false when there is no display connection. */
    static bool readQueuedEvents();

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DisplayEventPump)
};
