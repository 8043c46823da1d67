#include "support/X11TestDisplay.h"
#include "support/MessageLoopWait.h"
#include "support/X11TestServer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
/** A titled window of this process with a button and a text field at
    known places. */
struct ClickTarget : juce::Component
{
    ClickTarget()
    {
        setName ("x11 click target");
        button.onClick = [this] { ++clicks; };
        addAndMakeVisible (button);
        addAndMakeVisible (editor);
        setSize (300, 200);
        button.setBounds (20, 20, 100, 40);
        editor.setBounds (20, 100, 260, 30);
        addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        setVisible (true);
    }
    ~ClickTarget() override { removeFromDesktop(); }

    juce::TextButton button { "press" };
    juce::TextEditor editor;
    int clicks = 0;
};
} // namespace

TEST (X11TestDisplay, ClicksAndTypingReachTheWindowLikeTheUsersOwn)
{
    // A server of the test's own, so that no other test's window takes the
    // clicks; the framework opens its connection to it with the first window.
    juce::String error;
    ASSERT_TRUE (X11TestServer::start (error)) << error;
    ClickTarget target;
    unsigned long window = 0;
    ASSERT_TRUE (MessageLoopWait::until (
        [&] { return (window = X11TestDisplay::findWindow ("x11 click target", (int) ::getpid())) != 0; }, 10000));

    juce::Rectangle<int> area;
    ASSERT_TRUE (MessageLoopWait::until ([&] { return X11TestDisplay::getWindowArea (window, area); }, 10000));
    EXPECT_EQ (area.getWidth(), 300);
    EXPECT_EQ (area.getHeight(), 200);

    // Outside the button nothing happens; on it, one click each time.
    ASSERT_TRUE (X11TestDisplay::clickAt (window, 200, 40));
    MessageLoopWait::pumpFor (200);
    EXPECT_EQ (target.clicks, 0);
    ASSERT_TRUE (X11TestDisplay::clickAt (window, 70, 40));
    EXPECT_TRUE (MessageLoopWait::until ([&] { return target.clicks == 1; }, 10000));

    ASSERT_TRUE (X11TestDisplay::clickAt (window, 150, 115));
    EXPECT_TRUE (MessageLoopWait::until ([&] { return target.editor.hasKeyboardFocus (false); }, 10000));
    ASSERT_TRUE (X11TestDisplay::typeText (window, "Deep Bass #2!"));
    ASSERT_TRUE (X11TestDisplay::typeText (window, "\b"));
    EXPECT_TRUE (MessageLoopWait::until ([&] { return target.editor.getText() == "Deep Bass #2"; }, 10000))
        << target.editor.getText();
    ASSERT_TRUE (X11TestDisplay::pressKey (window, "Home"));
    ASSERT_TRUE (X11TestDisplay::typeText (window, "A "));
    EXPECT_TRUE (MessageLoopWait::until ([&] { return target.editor.getText() == "A Deep Bass #2"; }, 10000))
        << target.editor.getText();
    EXPECT_FALSE (X11TestDisplay::typeText (window, juce::String::charToString (0x263a))) << "no key for it";
}
