#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Keeps input from waiting in the display's client queue. The framework
    reads the X connection when data arrives on its socket; a call that
    reads replies from the server at another time (painting, window queries)
    can take input events into the client library's queue with them, where
    the message loop does not see them until more data arrives: a click or
    key then waits for the next mouse move. The pump looks at that queue on
    every frame of the window's display, which the framework counts anyway
    and paints on, and when it holds something, hands it to the framework's
    reader from a call posted to the message loop: an input handler may
    recreate or delete the window's peer (always-on-top, the native title
    bar), and the frame callback runs inside that peer, which touches
    itself again when its frame listeners return. The pump adds no wake-up
    of its own at rest, and an empty queue costs no system call. Message
    thread only; a no-op on a display-less system. */
class DisplayEventPump : private juce::AsyncUpdater
{
public:
    /** Pumps on the frames of the window, which must outlive the pump. */
    explicit DisplayEventPump (juce::Component& window);
    ~DisplayEventPump() override;

    /** Hands what the client library has queued to the framework's reader
        now, reading nothing from the connection when nothing is queued;
        false when there is no display connection. */
    static bool readQueuedEvents();

    /** Hands the framework's reader whatever the connection holds now, in
        the client library's queue or still on the socket (one read that
        does not wait); false when there is no display connection. For a
        caller that waits on an answer of the display's. */
    static bool readEvents();

private:
    /** What the client library has queued, counted without reading the
        connection; 0 without a display connection. */
    static int countQueuedEvents();
    void handleAsyncUpdate() override { readQueuedEvents(); }

    juce::VBlankAttachment frames;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DisplayEventPump)
};
