#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** A view shown in a window on the display, as the app shows its views, for
    figures that include painting. The window paints through its own peer:
    paintNow() makes it paint what is invalid at once instead of at its next
    display frame, and settle() runs the message loop until the posted work is
    done and a repaint finds nothing new to paint. Message thread only. */
class OnScreenView
{
public:
    OnScreenView (int width, int height);
    ~OnScreenView();

    /** Makes the view the window's content (not owned), at the window's size. */
    void show (juce::Component& view);
    /** Takes the view out of the window. */
    void clear();

    /** Runs message-loop turns until everything posted has run and the window
        has painted what changed: each round runs what is queued (and what
        that posts) and then paints; it ends when a round's paint had nothing
        but its own probe pixel to paint. False when that took longer than
        the time. */
    bool settle (int timeoutMs = 20000);

    /** Paints the window's invalid areas now; when the display still holds
        the previous frame, waits for it first, as the window's own frame
        timer would. False when that took longer than the time. */
    bool paintNow (int timeoutMs = 20000);

    /** Posts a marker and runs the message loop until it has run, so that
        everything queued before it ran too; returns the time it ran
        (Time::getMillisecondCounterHiRes), or a negative value after the
        time passed. */
    static double runQueuedMessages (int timeoutMs = 20000);

    /** The window's paints so far, and those that painted more than the probe. */
    int getPaintCount() const;
    int getChangedPaintCount() const;

    juce::Component& getContent();

private:
    struct Content;
    std::unique_ptr<Content> content;
    std::unique_ptr<juce::DocumentWindow> window;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OnScreenView)
};
