#pragma once

#include <juce_graphics/juce_graphics.h>

/** Helpers for tests that run real windows on a bare X server (Xvfb without
    a window manager). The server knows none of the window-manager atoms until
    some client creates them, and the framework only looks those atoms up, so
    tests create them first. Also finds a top-level window by its title and
    asks it to close the way a window manager does, and clicks and types
    into it through the XTEST extension. Xlib and libXtst are loaded at run
    time, so nothing here links against them. */
namespace X11TestDisplay
{
/** Creates the window-manager atoms on the server named by $DISPLAY and
    keeps a connection open until the process ends, so the server does not
    reset and forget them. False when there is no display. */
bool internWindowManagerAtoms();

/** Creates the window-manager atoms on the server named by $DISPLAY through
    a connection closed again: for a server that keeps its atoms when its
    last client leaves (Xvfb -noreset). False when there is no display. */
bool internWindowManagerAtomsAndDisconnect();

/** Installs, for the whole process, an X error handler that ignores errors,
    as the application's own start-up does. Test processes are no standalone
    application, so the framework leaves Xlib's default handler in place,
    which ends the process when a window of another test process on the same
    server vanishes while the framework looks at it. */
void ignoreErrorsForTheWholeProcess();

/** Asks the window manager to minimise the window, or to bring it back,
    as a task bar does. False when the request could not be sent; the window
    manager acts on it a moment later (see isMinimised). */
bool setMinimised (unsigned long window, bool minimised);

/** Whether the window's WM_STATE says it is minimised (iconic), which is
    what the framework reads too. */
bool isMinimised (unsigned long window);

/** Whether a window manager runs on the server named by $DISPLAY. */
bool hasWindowManager();

/** The id of the first top-level window titled exactly title whose client
    process has the given pid (any pid when 0); 0 when there is none. */
unsigned long findWindow (const juce::String& title, int pid = 0);

/** Sends WM_DELETE_WINDOW to the window, as a window manager does when the
    user clicks the close button. */
bool requestClose (unsigned long window);

/** The window's inner size and its top-left corner on the screen; false when
    the window does not exist. On a server without a window manager a
    window with the native title bar has its content at (0, 0) of this area,
    so a component's place follows from the window size and the layout of
    the view shown (e.g. build the same view at this size and read the
    component's bounds). */
bool getWindowArea (unsigned long window, juce::Rectangle<int>& area);

/** A left click (or another button: 1 left, 2 middle, 3 right) at a point
    of the window, in window coordinates, made with the XTEST extension: the
    server moves its pointer there and presses and releases the button, so
    the application gets the same events as from a user's mouse. The window
    is raised and given the keyboard focus first, as a window manager does. False when XTEST or the window is missing. */
bool clickAt (unsigned long window, int x, int y, int button = 1);

/** Puts the window above every other one, so that a picture of it (xwd)
    shows its own content where another window of the application (a file
    chooser) overlapped it. clickAt raises the window itself. */
bool raise (unsigned long window);

/** Types the text with XTEST key events into the window, which gets the
    keyboard focus for each key (click into a text field first, so the
    application gives it the focus inside the window): letters, digits, the
    punctuation of a US keyboard, space, "\n" as Return, "\t" as Tab and
    "\b" as BackSpace. False when XTEST is missing or a character has no key. */
bool typeText (unsigned long window, const juce::String& text);

/** Presses and releases one key by its X name ("Return", "Escape", "Up")
    in the window. */
bool pressKey (unsigned long window, const juce::String& keyName);
} // namespace X11TestDisplay
