/*
 * Checks where NuvrasolMainWindow puts itself, what it writes back and what it announces. A window
 * takes its first bounds from the GUI child of the persistent tree, or falls back to the centre of
 * the display area, and from then on stores its moves and changes of size in that same child. The
 * runtime tree carries its announcements to a second wrapper on the same tree. The content or
 * controller is declared before the window in each test, because the window only borrows it.
 */
#include "app/NuvrasolMainWindow.h"
#include "ui/framework/ViewController.h"

#include <gtest/gtest.h>

namespace
{
using W = NuvrasolMainWindow;

juce::Rectangle<int> savedBounds (const juce::ValueTree& gui)
{
    return { (int) gui.getProperty (W::GuiBoundsXPropertyId), (int) gui.getProperty (W::GuiBoundsYPropertyId),
             (int) gui.getProperty (W::GuiBoundsWidthPropertyId),
             (int) gui.getProperty (W::GuiBoundsHeightPropertyId) };
}

juce::ValueTree guiNode (juce::Rectangle<int> r)
{
    juce::ValueTree gui (W::GuiId);
    gui.setProperty (W::GuiBoundsXPropertyId, r.getX(), nullptr);
    gui.setProperty (W::GuiBoundsYPropertyId, r.getY(), nullptr);
    gui.setProperty (W::GuiBoundsWidthPropertyId, r.getWidth(), nullptr);
    gui.setProperty (W::GuiBoundsHeightPropertyId, r.getHeight(), nullptr);
    return gui;
}

struct Content : public juce::Component
{
    Content() { setSize (975, 665); }
};
} // namespace

TEST (NuvrasolMainWindow, SavedBoundsAreUsedOnlyWhenWhollyOnTheDisplays)
{
    // The area is that without task bars. With one of 1280 x 800 at the origin, flush starts at
    // (480, 100) and ends exactly on both edges, so one pixel more has to be refused.
    const auto area = juce::Desktop::getInstance().getDisplays().getTotalBounds (true);
    ASSERT_FALSE (area.isEmpty());
    const auto inside = juce::Rectangle<int> (area.getX() + 10, area.getY() + 20, 800, 700);
    const auto flush = juce::Rectangle<int> (area.getRight() - 800, area.getBottom() - 700, 800, 700);

    const struct
    {
        const char* what;
        juce::Rectangle<int> saved;
        bool used;
    } cases[] = {
        { "inside", inside, true },
        { "flush with the right and bottom edges", flush, true },
        { "one pixel beyond the right edge", flush.translated (1, 0), false },
        { "one pixel beyond the bottom edge", flush.translated (0, 1), false },
        { "one pixel left of the screen", inside.withX (area.getX() - 1), false },
        { "one pixel above the screen", inside.withY (area.getY() - 1), false },
        { "without a size", inside.withSize (0, 0), false },
        { "without a height", inside.withHeight (0), false },
    };

    for (const auto& c : cases)
    {
        juce::ValueTree persistent ("PersistentRoot"), runtime ("RuntimeRoot");
        auto gui = guiNode (c.saved);
        persistent.appendChild (gui, nullptr);

        Content content;
        W window (persistent, runtime, content);

        EXPECT_EQ (persistent.getNumChildren(), 1) << c.what;
        // Compares identity, not contents: both handles must refer to the same node, so later
        // moves are stored where the caller can see them.
        EXPECT_EQ (window.getGuiTree(), gui) << c.what;

        if (c.used)
        {
            EXPECT_EQ (window.getBounds(), c.saved) << c.what;
        }
        else
        {
            EXPECT_NE (window.getBounds(), c.saved) << c.what;
            EXPECT_EQ (window.getBounds().getCentre(), area.getCentre()) << c.what;
        }
        // Holds for refused bounds too: the fallback position replaces the unusable one in the
        // tree.
        EXPECT_EQ (savedBounds (gui), window.getBounds()) << c.what;
    }
}

TEST (NuvrasolMainWindow, MissingGuiIsCreatedWithTheCentredDefaultWindow)
{
    juce::ValueTree persistent ("PersistentRoot"), runtime ("RuntimeRoot");
    Content content;
    W window (persistent, runtime, content);

    const auto gui = persistent.getChildWithName (W::GuiId);
    ASSERT_TRUE (gui.isValid());
    EXPECT_EQ (savedBounds (gui), window.getBounds());
    EXPECT_EQ (window.getContentComponent(), &content);
    // The window must fit around the content without resizing it.
    EXPECT_EQ (content.getWidth(), 975);
    EXPECT_EQ (content.getHeight(), 665);
    EXPECT_EQ (window.getName(), "");
}

TEST (NuvrasolMainWindow, MovingAndResizingAreSavedAndMovesAnnounced)
{
    juce::ValueTree persistent ("PersistentRoot");
    RuntimeRootProperties root, listener;
    root.wrapOrCreate ({});
    listener.wrap (root.valueTree);
    int moves = 0;
    listener.onWindowMoved = [&] { ++moves; };
    listener.valueTree.addListener (&listener);

    Content content;
    W window (persistent, root.valueTree, content);
    const auto gui = window.getGuiTree();
    // Building the window may already have announced a move, so counting starts afresh here.
    moves = 0;

    window.setTopLeftPosition (window.getX() + 7, window.getY() + 5);
    // Compared with where the window really is, not with the requested place, which a window
    // manager need not grant exactly.
    EXPECT_EQ ((int) gui.getProperty (W::GuiBoundsXPropertyId), window.getX());
    EXPECT_EQ ((int) gui.getProperty (W::GuiBoundsYPropertyId), window.getY());
    // A single move may be reported more than once, so only a lower bound is fixed.
    EXPECT_GE (moves, 1);

    window.setSize (800, 900);
    EXPECT_EQ ((int) gui.getProperty (W::GuiBoundsWidthPropertyId), 800);
    EXPECT_EQ ((int) gui.getProperty (W::GuiBoundsHeightPropertyId), 900);

    listener.valueTree.removeListener (&listener);
}

TEST (NuvrasolMainWindow, NeverDeletesItsContent)
{
    juce::ValueTree persistent ("PersistentRoot"), runtime ("RuntimeRoot");
    Content content;
    {
        W window (persistent, runtime, content);
    }
    // The window detaches the content at its end; deleting this stack object would be undefined
    // behaviour.
    EXPECT_EQ (content.getParentComponent(), nullptr);
    EXPECT_EQ (content.getWidth(), 975);
}

namespace
{
struct CountingController : public ViewController
{
    void keyboardStateChanged (bool shown) override
    {
        ++calls;
        lastShown = shown;
        ViewController::keyboardStateChanged (shown);
    }
    int calls = 0;
    // Starts as true so that the false expected later can only come from a call.
    bool lastShown = true;
};
} // namespace

TEST (NuvrasolMainWindow, WindowButtonsAreAnnouncedAndDisplayChangesReachTheController)
{
    juce::ValueTree persistent ("PersistentRoot");
    RuntimeRootProperties root, listener;
    root.wrapOrCreate ({});
    listener.wrap (root.valueTree);
    int minimised = 0, maximised = 0;
    listener.onMinimiseButtonPressed = [&] { ++minimised; };
    listener.onMaximiseButtonPressed = [&] { ++maximised; };
    listener.valueTree.addListener (&listener);

    CountingController controller;
    controller.setSize (975, 665);
    {
        W window (persistent, root.valueTree, controller);
        window.minimiseButtonPressed();
        window.maximiseButtonPressed();
        EXPECT_EQ (minimised, 1);
        EXPECT_EQ (maximised, 1);

        // A desktop display has no on-screen keyboard.
        controller.calls = 0;
        // Called directly to stand in for a change of the display; the counter was reset because
        // building the window may have notified the controller as well.
        window.parentSizeChanged();
        EXPECT_EQ (controller.calls, 1);
        EXPECT_FALSE (controller.lastShown);
    }

    listener.valueTree.removeListener (&listener);
}
