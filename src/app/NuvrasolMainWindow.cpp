/*
 * Keeps the window's bounds and the saved "GUI" node in step and passes window events on to the
 * runtime root. The constructor sizes and shows the window first and attaches the node last, in
 * restoreBounds; until then guiTree is invalid and resized and moved save nothing. From then on
 * each size or position change goes straight into the node.
 */
#include "app/NuvrasolMainWindow.h"

#include "ui/framework/ViewController.h"

const juce::Identifier NuvrasolMainWindow::GuiId ("GUI");
const juce::Identifier NuvrasolMainWindow::GuiBoundsXPropertyId ("boundsX");
const juce::Identifier NuvrasolMainWindow::GuiBoundsYPropertyId ("boundsY");
const juce::Identifier NuvrasolMainWindow::GuiBoundsWidthPropertyId ("boundsWidth");
const juce::Identifier NuvrasolMainWindow::GuiBoundsHeightPropertyId ("boundsHeight");

NuvrasolMainWindow::NuvrasolMainWindow (juce::ValueTree persistentRoot, juce::ValueTree runtimeRootTree,
                                        juce::Component& content)
    : juce::DocumentWindow (
          {}, juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
          juce::DocumentWindow::allButtons, true)
{
    // Must come before the window is placed: centring can call moved(), which triggers an event on
    // this wrapper.
    runtimeRoot.wrapOrCreate (runtimeRootTree);

    setContentNonOwned (&content, true);
    setResizable (true, false);
    setResizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);
    centreWithSize (getWidth(), getHeight());
    setVisible (true);

    // Comes last so that the provisional centring above cannot overwrite the saved bounds before
    // they are read.
    restoreBounds (persistentRoot);
}

NuvrasolMainWindow::~NuvrasolMainWindow()
{
    setLookAndFeel (nullptr);
}

bool NuvrasolMainWindow::liesOnDisplays (juce::Rectangle<int> r)
{
    // The whole window has to fit: on a single 1920 wide display, x = 1500 with width 975 ends at
    // 2475 and is refused.
    const auto area = juce::Desktop::getInstance().getDisplays().getTotalBounds (true);
    return r.getX() >= area.getX() && r.getY() >= area.getY() && r.getRight() <= area.getRight() &&
           r.getBottom() <= area.getBottom();
}

void NuvrasolMainWindow::restoreBounds (juce::ValueTree persistentRoot)
{
    auto gui = persistentRoot.getChildWithName (GuiId);

    if (gui.isValid())
    {
        guiTree = gui;
        const juce::Rectangle<int> saved (
            (int) gui.getProperty (GuiBoundsXPropertyId), (int) gui.getProperty (GuiBoundsYPropertyId),
            (int) gui.getProperty (GuiBoundsWidthPropertyId), (int) gui.getProperty (GuiBoundsHeightPropertyId));

        // An empty rectangle (a damaged or partly written node) would leave
        // the window without any size; it is replaced like one off the screen.
        if (! saved.isEmpty() && liesOnDisplays (saved))
        {
            setBounds (saved);
            return;
        }
    }
    else
    {
        // A ValueTree is a handle to shared data, so the node also appears in the caller's tree
        // although the parameter is a copy.
        guiTree = juce::ValueTree (GuiId);
        persistentRoot.appendChild (guiTree, nullptr);
    }

    centreWithSize (getWidth(), getHeight());
    // Written explicitly because the constructor has already centred the window: when the bounds
    // do not change, neither moved() nor resized() is called.
    writeAllBounds();
}

void NuvrasolMainWindow::writeAllBounds()
{
    if (! guiTree.isValid())
        return;

    guiTree.setProperty (GuiBoundsXPropertyId, getX(), nullptr);
    guiTree.setProperty (GuiBoundsYPropertyId, getY(), nullptr);
    guiTree.setProperty (GuiBoundsWidthPropertyId, getWidth(), nullptr);
    guiTree.setProperty (GuiBoundsHeightPropertyId, getHeight(), nullptr);
}

void NuvrasolMainWindow::resized()
{
    if (guiTree.isValid())
    {
        guiTree.setProperty (GuiBoundsWidthPropertyId, getWidth(), nullptr);
        guiTree.setProperty (GuiBoundsHeightPropertyId, getHeight(), nullptr);
    }

    juce::DocumentWindow::resized();
}

void NuvrasolMainWindow::moved()
{
    if (guiTree.isValid())
    {
        guiTree.setProperty (GuiBoundsXPropertyId, getX(), nullptr);
        guiTree.setProperty (GuiBoundsYPropertyId, getY(), nullptr);
    }

    juce::DocumentWindow::moved();
    runtimeRoot.triggerWindowMoved();
}

void NuvrasolMainWindow::parentSizeChanged()
{
    if (isFullScreen())
        if (auto* parent = getParentComponent())
            setBounds (parent->getLocalBounds());

    const juce::Displays::Display* best = nullptr;
    juce::int64 bestArea = -1;
    const auto screenBounds = getScreenBounds();

    // Picks the display that shows most of the window. Starting from -1 with >= accepts even a
    // display without overlap, so best is null only when there are no displays; on a tie the later
    // one wins. A 975 x 665 window with 600 columns on one display and 375 on the next compares
    // 399000 with 249375.
    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
    {
        const auto overlap = display.totalArea.getIntersection (screenBounds);
        const auto area = (juce::int64) overlap.getWidth() * overlap.getHeight();

        if (area >= bestArea)
        {
            bestArea = area;
            best = &display;
        }
    }

    if (best != nullptr)
    {
        if (auto* controller = dynamic_cast<ViewController*> (getContentComponent()))
        {
            // An inset on one side or more counts as an open on-screen keyboard.
            const auto& k = best->keyboardInsets;
            controller->keyboardStateChanged (k.getTop() + k.getLeft() + k.getBottom() + k.getRight() != 0);
        }
    }
}

void NuvrasolMainWindow::closeButtonPressed()
{
    // The window stays open here; it is the quit handshake that decides whether the application
    // ends.
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}

void NuvrasolMainWindow::minimiseButtonPressed()
{
    runtimeRoot.triggerMinimiseButtonPressed();
    juce::DocumentWindow::minimiseButtonPressed();
}

void NuvrasolMainWindow::maximiseButtonPressed()
{
    runtimeRoot.triggerMaximiseButtonPressed();
    juce::DocumentWindow::maximiseButtonPressed();
}
