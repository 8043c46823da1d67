#pragma once

#include <juce_core/juce_core.h>

/** An X server (Xvfb, 1920x1080 at 24 bits) of this test process's own, for
    the tests that start the built application and click, type and take
    pictures in it: no window of another test can take a click, a key or the
    focus, or cover a picture. start() points $DISPLAY at it, so the
    application started afterwards, the picture tools and X11TestDisplay all
    use it, and creates the window-manager atoms there.

    The server lives until the process ends, after the framework has closed
    the connection this process may have opened to it (a connection whose
    server went away ends the process), and dies with the process even when
    that is killed. Each test runs in a process of its own, so each has its
    own server; the same holds for its window manager. */
namespace X11TestServer
{
/** Starts the server unless this process runs one and waits until it takes
    connections; false (with the reason in error) when it did not. */
bool start (juce::String& error);

/** Starts a window manager (openbox) on the running server unless this
    process runs one there, and waits until it manages the screen: for the
    tests and measures of what a desktop does to a window (minimising it).
    It dies with the process. False (with the reason in error) when it did
    not, openbox missing among the reasons. */
bool startWindowManager (juce::String& error);

/** The display name of the running server (":N"), empty before start(). */
juce::String displayName();
} // namespace X11TestServer
