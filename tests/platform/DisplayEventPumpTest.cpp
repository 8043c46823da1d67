// Before the X headers, whose macros (None, Bool) would clash with its names.
#include <gtest/gtest.h>

// The framework's windowing classes and its table of the client library's
// functions are declared only with the X headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "platform/DisplayEventPump.h"
#include "support/MessageLoopWait.h"
#include "support/X11TestServer.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
struct ClickTarget : juce::Component
{
    void mouseDown (const juce::MouseEvent&) override { ++downs; }
    void mouseUp (const juce::MouseEvent&) override { ++ups; }
    int downs = 0, ups = 0;
};

/** Puts a click on the window into the client library's queue of the
    framework's own connection, as painting does when its reply arrives
    behind input: the server sends the button's press and release to the
    window, and a round trip reads them in with its reply. Nothing is left
    on the socket for the message loop to wake up for. Returns how many
    events the queue holds then. */
int queueClickUnseen (juce::Component& window, int x, int y)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    auto& xlib = *juce::X11Symbols::getInstance();
    const auto windowId = (::Window) (juce::pointer_sized_uint) window.getWindowHandle();

    const juce::XWindowSystemUtilities::ScopedXLock lock;
    for (const int type : { ButtonPress, ButtonRelease })
    {
        XEvent event {};
        event.xbutton.type = type;
        event.xbutton.display = display;
        event.xbutton.window = windowId;
        event.xbutton.root = xlib.xRootWindow (display, xlib.xDefaultScreen (display));
        event.xbutton.x = x;
        event.xbutton.y = y;
        event.xbutton.button = Button1;
        event.xbutton.same_screen = True;
        event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
        xlib.xSendEvent (display, windowId, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask,
                         &event);
    }
    xlib.xSync (display, False);
    return xlib.xEventsQueued (display, QueuedAlready);
}
} // namespace

TEST (DisplayEventPump, AClickLeftInTheClientQueueIsDispatchedWithoutMoreTraffic)
{
    juce::String error;
    ASSERT_TRUE (X11TestServer::start (error)) << error;

    ClickTarget target;
    target.setBounds (0, 0, 200, 150);
    target.addToDesktop (0);
    target.setVisible (true);
    const DisplayEventPump pump (target);
    ASSERT_TRUE (MessageLoopWait::until ([&] { return target.isShowing(); }, 10000));
    // The window's first paints and its mapping come and go.
    MessageLoopWait::pumpFor (500);

    ASSERT_GT (queueClickUnseen (target, 50, 40), 0);
    EXPECT_TRUE (MessageLoopWait::until ([&] { return target.ups == 1; }, 5000))
        << "the click waits in the queue: " << target.downs << " presses, " << target.ups << " releases";
    EXPECT_EQ (target.downs, 1);
    target.removeFromDesktop();
}

