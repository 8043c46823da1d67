#pragma once

#include "support/MessageLoopWait.h"
#include "support/X11TestDisplay.h"
#include "support/X11TestServer.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A window on the test display, managed by its window manager, around one
    component, which the window manager minimises and restores as a task bar
    asks it to. The content stays as visible as it was put in. */
class MinimisableWindow
{
public:
    /** Starts the test's own display and its window manager. Before the
        test makes any component: the framework stays connected to the
        display it first finds. */
    static bool startDisplay (juce::String& error)
    {
        return X11TestServer::start (error) && X11TestServer::startWindowManager (error);
    }

    MinimisableWindow (juce::Component& shownContent, int width, int height) : content (shownContent)
    {
        window.setBounds (0, 0, width, height);
        content.setBounds (window.getLocalBounds());
        window.addChildComponent (content);
    }

    ~MinimisableWindow()
    {
        window.removeFromDesktop();
        window.removeChildComponent (&content);
    }

    /** Opens the window on the display started; true once it shows. */
    bool open()
    {
        window.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        window.setVisible (true);
        return MessageLoopWait::until ([this] { return window.isShowing(); }, 10000);
    }

    /** Has the window manager minimise the window, or bring it back; true
        once the framework sees the window so. */
    bool minimise (bool minimised)
    {
        const auto id = (unsigned long) (juce::pointer_sized_uint) window.getWindowHandle();
        return X11TestDisplay::setMinimised (id, minimised) &&
               MessageLoopWait::until ([&] { return X11TestDisplay::isMinimised (id) == minimised; }, 10000) &&
               MessageLoopWait::until ([&] { return window.isShowing() != minimised; }, 10000);
    }

private:
    juce::Component& content;
    juce::Component window;

    JUCE_DECLARE_NON_COPYABLE (MinimisableWindow)
};
