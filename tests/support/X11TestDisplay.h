#pragma once

#include <juce_core/juce_core.h>

/** Helpers for tests that run real windows on a bare X server (Xvfb without
    a window manager). The server knows none of the window-manager atoms until
    some client creates them, and the framework only looks those atoms up, so
    tests create them first. Also finds a top-level window by its title and
    asks it to close the way a window manager does. Xlib is loaded at run
    time, so nothing here links against it. */
namespace X11TestDisplay
{
/** Creates the window-manager atoms on the server named by $DISPLAY and
    keeps a connection open until the process ends, so the server does not
    reset and forget them. False when there is no display. */
bool internWindowManagerAtoms();

/** Installs, for the whole process, an X error handler that ignores errors,
    as the application's own start-up does. Test processes are no standalone
    application, so the framework leaves Xlib's default handler in place,
    which ends the process when a window of another test process on the same
    server vanishes while the framework looks at it. */
void ignoreErrorsForTheWholeProcess();

/** The id of the first top-level window titled exactly title whose client
    process has the given pid (any pid when 0); 0 when there is none. */
unsigned long findWindow (const juce::String& title, int pid = 0);

/** Sends WM_DELETE_WINDOW to the window, as a window manager does when the
    user clicks the close button. */
bool requestClose (unsigned long window);
} // namespace X11TestDisplay
