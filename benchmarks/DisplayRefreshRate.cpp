/*
 * Switches the X screen to a given refresh rate through XRandR. It looks in the server's mode list
 * for one of the current size and rate, creates one if none fits, and puts it on the first CRTC
 * and output. Only then does it change the root window's work area and have JUCE read the displays
 * again, so a refused mode leaves both as they were.
 */
#include "DisplayRefreshRate.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <cstring>
#include <memory>

namespace
{
struct DisplayCloser
{
    void operator() (Display* d) const { XCloseDisplay (d); }
};

/** A mode of width × height at hz, with the blanking of the common
    1080-line timing scaled to the size. */
XRRModeInfo modeAt (int width, int height, int hz, char* name, int nameLength)
{
    XRRModeInfo mode;
    std::memset (&mode, 0, sizeof (mode));
    mode.width = (unsigned) width;
    mode.height = (unsigned) height;
    mode.hSyncStart = (unsigned) width + 88;
    mode.hSyncEnd = mode.hSyncStart + 44;
    mode.hTotal = (unsigned) width + 280;
    mode.vSyncStart = (unsigned) height + 4;
    mode.vSyncEnd = mode.vSyncStart + 5;
    mode.vTotal = (unsigned) height + 45;
    // At 1920 x 1080 and 60 Hz the totals are 2200 and 1125, giving 148,500,000; dividing by the
    // totals again yields exactly hz, which the search in set relies on.
    mode.dotClock = (unsigned long) mode.hTotal * mode.vTotal * (unsigned long) hz;
    mode.name = name;
    mode.nameLength = (unsigned) nameLength;
    return mode;
}
} // namespace

bool DisplayRefreshRate::set (int hz)
{
    std::unique_ptr<Display, DisplayCloser> display (XOpenDisplay (nullptr));
    if (display == nullptr)
        return false;
    auto* d = display.get();
    const auto root = DefaultRootWindow (d);
    std::unique_ptr<XRRScreenResources, decltype (&XRRFreeScreenResources)> screen (XRRGetScreenResources (d, root),
                                                                                    &XRRFreeScreenResources);
    if (screen == nullptr || screen->ncrtc < 1 || screen->noutput < 1)
        return false;

    const int width = DisplayWidth (d, DefaultScreen (d)), height = DisplayHeight (d, DefaultScreen (d));
    RRMode target = 0;
    for (int i = 0; i < screen->nmode && target == 0; ++i)
    {
        const auto& m = screen->modes[i];
        const bool rateless = m.hTotal == 0 || m.vTotal == 0;
        const bool fits = (int) m.width == width && (int) m.height == height;
        // The division drops the fraction, so a mode running at 59.94 Hz counts as 59 and is no
        // match for 60. Testing rateless first keeps zero totals out of the divisor.
        if (fits &&
            (hz == 0 ? rateless : ! rateless && (int) (m.dotClock / ((unsigned long) m.hTotal * m.vTotal)) == hz))
            target = m.id;
    }
    if (target == 0)
    {
        if (hz == 0)
            return false;
        auto name = juce::String (width) + "x" + juce::String (height) + "_" + juce::String (hz);
        // The mode only points at this text, so the buffer must outlive the XRRCreateMode call.
        juce::HeapBlock<char> text (name.length() + 1);
        name.copyToUTF8 (text, (size_t) name.length() + 1);
        auto mode = modeAt (width, height, hz, text, name.length());
        target = XRRCreateMode (d, root, &mode);
        XRRAddOutputMode (d, screen->outputs[0], target);
    }
    if (XRRSetCrtcConfig (d, screen.get(), screen->crtcs[0], CurrentTime, 0, 0, target, RR_Rotate_0, screen->outputs,
                          1) != RRSetConfigSuccess)
        return false;

    const auto workArea = XInternAtom (d, "_NET_WORKAREA", False);
    if (hz == 0)
        XDeleteProperty (d, root, workArea);
    else
    {
        // Xlib takes 32-bit property data as an array of long, even where long has 64 bits.
        const long area[] = { 0, 0, width, height };
        XChangeProperty (d, root, workArea, XA_CARDINAL, 32, PropModeReplace, (const unsigned char*) area, 4);
    }
    // The server must have handled the requests above before the displays are read again.
    XSync (d, False);
    // The framework reads the displays once; its list is ours to refresh.
    const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays()).refresh();
    return true;
}
