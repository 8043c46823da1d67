#include "OnScreenView.h"

#include "platform/DisplayEventPump.h"
#include "support/MessageLoopWait.h"
#include "support/X11TestDisplay.h"

#include <atomic>

namespace
{
/** The pixel every paintNow invalidates, so that a paint that does nothing
    shows as a frame still with the display. */
const juce::Rectangle<int> probe (0, 0, 1, 1);

double now()
{
    return juce::Time::getMillisecondCounterHiRes();
}
} // namespace

struct OnScreenView::Content : juce::Component
{
    void paintOverChildren (juce::Graphics& g) override
    {
        ++paints;
        if (g.getClipBounds() != probe)
            ++changedPaints;
    }

    void resized() override
    {
        for (auto* child : getChildren())
            child->setBounds (getLocalBounds());
    }

    int paints = 0, changedPaints = 0;
};

OnScreenView::OnScreenView (int width, int height) : content (std::make_unique<Content>())
{
    // As the app's start-up does: the bare server gets the window manager's
    // atoms, and errors about windows of other clients are no reason to end.
    static const bool prepared = []
    {
        X11TestDisplay::ignoreErrorsForTheWholeProcess();
        return X11TestDisplay::internWindowManagerAtomsAndDisconnect();
    }();
    juce::ignoreUnused (prepared);

    content->setSize (width, height);
    window = std::make_unique<juce::DocumentWindow> ("Lumo 2 benchmark", juce::Colours::black, 0, true);
    window->setUsingNativeTitleBar (true);
    window->setContentNonOwned (content.get(), true);
    window->setTopLeftPosition (0, 0);
    window->setVisible (true);
    settle();
}

OnScreenView::~OnScreenView()
{
    window->clearContentComponent();
    window.reset();
}

void OnScreenView::show (juce::Component& view)
{
    // As the app's view controller shows a view: added hidden, laid out,
    // then made visible.
    content->removeAllChildren();
    content->addChildComponent (view);
    view.setBounds (content->getLocalBounds());
    view.setVisible (true);
}

void OnScreenView::clear()
{
    content->removeAllChildren();
    content->repaint();
}

double OnScreenView::runQueuedMessages (int timeoutMs)
{
    // Shared with the marker, which may outlive a wait that gave up.
    auto ranAt = std::make_shared<std::atomic<double>> (-1.0);
    if (! juce::MessageManager::callAsync ([ranAt] { *ranAt = now(); }))
        return -1.0;
    const auto deadline = now() + timeoutMs;
    while (*ranAt < 0.0 && now() < deadline)
        MessageLoopWait::turn();
    return *ranAt;
}

bool OnScreenView::paintNow (int timeoutMs)
{
    auto* peer = window->getPeer();
    if (peer == nullptr)
        return false;
    const auto deadline = now() + timeoutMs;
    bool drainedDisplayQueue = false;
    for (;;)
    {
        content->repaint (probe);
        const int before = content->paints;
        peer->performAnyPendingRepaintsNow();
        if (content->paints != before)
            return true;
        if (now() >= deadline)
            return false;
        // The display has not taken the previous frame yet. Its answer comes
        // as an event on the display's connection, which the client library
        // may have read into its queue already, unseen by the message loop
        // until more data arrives (the window's frame timer looks there at
        // its next frame): read the connection now, else wait for the answer.
        if (! drainedDisplayQueue)
        {
            DisplayEventPump::readEvents();
            drainedDisplayQueue = true;
        }
        else
        {
            MessageLoopWait::turn();
            drainedDisplayQueue = false;
        }
    }
}

bool OnScreenView::settle (int timeoutMs)
{
    const auto deadline = now() + timeoutMs;
    for (;;)
    {
        const auto left = (int) (deadline - now());
        if (left <= 0 || runQueuedMessages (left) < 0.0)
            return false;
        const int before = content->changedPaints;
        if (! paintNow (juce::jmax (1, (int) (deadline - now()))))
            return false;
        if (content->changedPaints == before)
            return true;
    }
}

int OnScreenView::getPaintCount() const
{
    return content->paints;
}
int OnScreenView::getChangedPaintCount() const
{
    return content->changedPaints;
}
juce::Component& OnScreenView::getContent()
{
    return *content;
}
