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
        xlib.xSendEvent (display, windowId, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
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


namespace
{
/** Knows whether a frame of its window's display is under way: one of its
    marks is called before the pump's frame callback, the other after it
    (the framework calls a window's frame listeners last added first). Only
    on the peer they were added to: a new peer takes them in another order. */
struct FrameBrackets
{
    explicit FrameBrackets (juce::Component& window) : end (&window, [this] { inFrame = false; }) {}
    void beginAfterThePump (juce::Component& window)
    {
        begin = std::make_unique<juce::VBlankAttachment> (&window, [this] { inFrame = true; });
    }
    bool inFrame = false;
    juce::VBlankAttachment end;
    std::unique_ptr<juce::VBlankAttachment> begin;
};

/** Recreates its window's peer on a click, as turning always-on-top or the
    native title bar on or off does. */
struct PeerRecreatingTarget : ClickTarget
{
    void mouseUp (const juce::MouseEvent& e) override
    {
        ClickTarget::mouseUp (e);
        handledInAFrame = handledInAFrame || (brackets != nullptr && brackets->inFrame);
        removeFromDesktop();
        addToDesktop (0);
    }
    FrameBrackets* brackets = nullptr;
    bool handledInAFrame = false;
};
} // namespace

TEST (DisplayEventPump, AHandlerThatRecreatesTheWindowsPeerRunsOutsideTheFrameCallback)
{
    juce::String error;
    ASSERT_TRUE (X11TestServer::start (error)) << error;

    PeerRecreatingTarget target;
    target.setBounds (0, 0, 200, 150);
    target.addToDesktop (0);
    target.setVisible (true);
    FrameBrackets brackets (target);
    const DisplayEventPump pump (target);
    brackets.beginAfterThePump (target);
    target.brackets = &brackets;
    ASSERT_TRUE (MessageLoopWait::until ([&] { return target.isShowing(); }, 10000));
    MessageLoopWait::pumpFor (500);

    for (int click = 1; click <= 2; ++click)
    {
        const auto windowBefore = target.getWindowHandle();
        ASSERT_GT (queueClickUnseen (target, 50, 40), 0) << click;
        ASSERT_TRUE (MessageLoopWait::until ([&] { return target.ups == click; }, 5000)) << click;
        EXPECT_NE (target.getWindowHandle(), windowBefore) << click;
        EXPECT_FALSE (target.handledInAFrame) << "the click ran inside the peer's frame callback";
        target.brackets = nullptr; // the new peer keeps pumping, in whatever order
        ASSERT_TRUE (MessageLoopWait::until ([&] { return target.isShowing(); }, 10000)) << click;
        MessageLoopWait::pumpFor (300);
    }
    target.removeFromDesktop();
}
