#include "platform/Animator.h"

#include <algorithm>

Animator::Animator (int framesPerSecond) : fps (std::max (1, framesPerSecond)) {}

Animator::~Animator()
{
    stopFrames();
    displayFrames.reset();
    const juce::ScopedLock sl (lock);
    sequences.clear();
}

int Animator::addAnimation (std::unique_ptr<AnimationSequence> sequence)
{
    if (sequence == nullptr)
        return 0;

    const juce::ScopedLock sl (lock);
    const int id = nextId++;
    sequence->setId (id);
    sequences.push_back (std::move (sequence));
    startTimerIfNeeded();
    return id;
}

void Animator::cancelAllToEnd()
{
    const juce::ScopedLock sl (lock);
    for (auto& s : sequences)
    {
        if (s->isFinished())
            continue;
        s->cancelToEnd();
        // Cancelled inside a frame: its completion still waits for the next one.
        if (frameDepth > 0)
            cancelledDuringFrame.push_back (s.get());
    }
}

void Animator::removeDone()
{
    const juce::ScopedLock sl (lock);
    if (frameDepth > 0)
        return; // the running frame tidies up when it ends

    sequences.erase (std::remove_if (sequences.begin(), sequences.end(),
                                     [] (const std::unique_ptr<AnimationSequence>& s)
                                     { return s->isDone(); }),
                     sequences.end());
}

bool Animator::isAnimating() const
{
    const juce::ScopedLock sl (lock);
    return !sequences.empty();
}

void Animator::stepFrame()
{
    const juce::ScopedLock sl (lock);

    std::vector<AnimationSequence*> present;
    present.reserve (sequences.size());
    for (auto& s : sequences)
        present.push_back (s.get());

    ++frameDepth;
    for (auto* s : present)
    {
        if (std::find (cancelledDuringFrame.begin(), cancelledDuringFrame.end(), s) !=
            cancelledDuringFrame.end())
            continue;
        s->frame();
    }
    --frameDepth;

    if (frameDepth == 0)
    {
        cancelledDuringFrame.clear();
        removeDone();
        if (sequences.empty())
            stopFrames();
    }
}

void Animator::setManualFrameStep (bool manual)
{
    setTimerStopper (manualFrameStep, manual);
}

void Animator::setHeld (bool shouldHold)
{
    setTimerStopper (held, shouldHold);
}

void Animator::setTimerStopper (bool& stopper, bool on)
{
    const juce::ScopedLock sl (lock);
    stopper = on;
    if (on)
        stopFrames();
    else
        startTimerIfNeeded();
}

void Animator::followDisplayOf (juce::Component& component)
{
    const juce::ScopedLock sl (lock);
    const bool wasRunning = isFrameTimerRunning();
    stopFrames();
    // The attachment stays for the animator's life: dropping it from within
    // its own callback, where the last sequence ends, is not safe, and an
    // idle display frame costs one test of a flag.
    displayFrames = std::make_unique<juce::VBlankAttachment> (&component, [this] { onDisplayFrame(); });
    followed = &component;
    if (wasRunning)
        startTimerIfNeeded();
}

void Animator::startTimerIfNeeded()
{
    if (manualFrameStep || held || sequences.empty() || isFrameTimerRunning())
        return;
    if (displayFrames != nullptr)
    {
        // The first frame comes a frame's length from now, as a timer's would.
        displayFramesRunning = true;
        lastFrameMs = juce::Time::getMillisecondCounterHiRes();
        // The first display frame asks whether the window shows.
        lastShowingCheckMs = lastFrameMs - showingCheckMs;
    }
    else
        startTimerHz (fps);
}

void Animator::stopFrames()
{
    stopTimer();
    displayFramesRunning = false;
}

void Animator::onDisplayFrame()
{
    const juce::ScopedLock sl (lock);
    if (!displayFramesRunning)
        return;
    const double periodMs = 1000.0 / fps;
    const double now = juce::Time::getMillisecondCounterHiRes();
    if (now - lastFrameMs < periodMs || ! followedIsShowing (now))
        return;
    // Keep the pace on average over display frames that do not divide it;
    // after a stall, start counting afresh rather than catching up.
    lastFrameMs = now - lastFrameMs < 2.0 * periodMs ? lastFrameMs + periodMs : now;
    stepFrame();
}

bool Animator::followedIsShowing (double nowMs)
{
    if (nowMs - lastShowingCheckMs >= showingCheckMs)
    {
        lastShowingCheckMs = nowMs;
        followedShowing = followed->isShowing();
    }
    return followedShowing;
}
