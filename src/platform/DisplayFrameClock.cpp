#include "platform/DisplayFrameClock.h"

#include <algorithm>

DisplayFrameClock::DisplayFrameClock (juce::Component& c, int ticksPerSecond, std::function<void()> onTick,
                                      bool holdWhileHidden)
    : component (c), rate (std::max (1, ticksPerSecond)), tick (std::move (onTick)), holdsWhileHidden (holdWhileHidden)
{
    if (holdsWhileHidden)
    {
        watchChain();
        decideHold();
    }
    displayFrames = std::make_unique<juce::VBlankAttachment> (&component, [this] { onDisplayFrame(); });
}

DisplayFrameClock::~DisplayFrameClock()
{
    displayFrames.reset();
    unwatchChain();
}

void DisplayFrameClock::start()
{
    if (started)
        return;
    started = true;
    restartCount();
}

void DisplayFrameClock::stop()
{
    started = false;
}

void DisplayFrameClock::componentParentHierarchyChanged (juce::Component&)
{
    unwatchChain();
    watchChain();
    decideHold();
}

void DisplayFrameClock::componentBeingDeleted (juce::Component& gone)
{
    // Its listeners go with it.
    chain.erase (std::remove (chain.begin(), chain.end(), &gone), chain.end());
}

void DisplayFrameClock::watchChain()
{
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
    {
        c->addComponentListener (this);
        chain.push_back (c);
    }
}

void DisplayFrameClock::unwatchChain()
{
    for (auto* c : chain)
        c->removeComponentListener (this);
    chain.clear();
}

void DisplayFrameClock::decideHold()
{
    // Visibility along the chain and a window at its top, never whether the
    // window shows: a minimised window makes every component report that it
    // does not, and tells nobody when it is restored.
    bool onAWindow = false;
    for (const juce::Component* c = &component; c != nullptr && c->isVisible(); c = c->getParentComponent())
        onAWindow = c->getParentComponent() == nullptr && c->getPeer() != nullptr;
    const bool wasHeld = held;
    held = ! onAWindow;
    if (wasHeld && ! held)
        restartCount();
}

void DisplayFrameClock::restartCount()
{
    // The first tick comes a tick's length from now, and the first display
    // frame asks whether the window shows.
    lastTickMs = juce::Time::getMillisecondCounterHiRes();
    lastShowingCheckMs = lastTickMs - showingCheckMs;
}

void DisplayFrameClock::onDisplayFrame()
{
    if (! isRunning())
        return;
    const double periodMs = 1000.0 / rate;
    const double now = juce::Time::getMillisecondCounterHiRes();
    if (now - lastTickMs < periodMs || ! componentShows (now))
        return;
    // Keep the pace on average over display frames that do not divide it;
    // after a stall, count afresh rather than catch up.
    lastTickMs = now - lastTickMs < 2.0 * periodMs ? lastTickMs + periodMs : now;
    tick();
}

bool DisplayFrameClock::componentShows (double nowMs)
{
    if (nowMs - lastShowingCheckMs >= showingCheckMs)
    {
        lastShowingCheckMs = nowMs;
        showing = component.isShowing();
    }
    return showing;
}
