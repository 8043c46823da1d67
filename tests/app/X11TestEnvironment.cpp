#include "support/X11TestDisplay.h"

namespace
{
/** Creates the window-manager atoms during static initialisation, before the
    framework connects to the display and looks them up, so the windows of
    these tests work on a bare X server; and keeps X errors about vanished
    windows of other test processes from ending this one. */
struct WindowManagerAtoms
{
    WindowManagerAtoms()
    {
        X11TestDisplay::ignoreErrorsForTheWholeProcess();
        X11TestDisplay::internWindowManagerAtoms();
    }
};

const WindowManagerAtoms atoms;
} // namespace
