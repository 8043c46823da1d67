/*
 * Owns the sequences and drives them from a timer, a display clock or manual stepFrame calls.
 * Adding a sequence starts the frame source, and the frame that leaves the list empty stops it.
 * Callbacks run with the lock held and may re-enter, so frameDepth delays removal until the
 * outermost frame ends.
 */
#include "platform/Animator.h"

#include <algorithm>

Animator::Animator (int framesPerSecond) : fps (std::max (1, framesPerSecond)) {}

Animator::~Animator()
{
    stopFrames();
    displayClock.reset();
    const juce::ScopedLock sl (lock);
    sequences.clear();
}

int Animator::addAnimation (std::unique_ptr<AnimationSequence> sequence)
{
    if (sequence == nullptr)
        return 0;

    const juce::ScopedLock sl (lock);
    // Ids start at 1, which leaves 0 to mean that no sequence was added.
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
                                     [] (const std::unique_ptr<AnimationSequence>& s) { return s->isDone(); }),
                     sequences.end());
}

bool Animator::isAnimating() const
{
    const juce::ScopedLock sl (lock);
    return ! sequences.empty();
}

void Animator::stepFrame()
{
    const juce::ScopedLock sl (lock);

    // Callbacks may append to sequences and reallocate it, so the loop walks a copy of the
    // pointers. They stay valid because removeDone erases nothing while frameDepth is above zero,
    // and newcomers wait for the next frame.
    std::vector<AnimationSequence*> present;
    present.reserve (sequences.size());
    for (auto& s : sequences)
        present.push_back (s.get());

    ++frameDepth;
    for (auto* s : present)
    {
        // If A's callback cancels B, which comes later in the list, B has just reported its end
        // value; stepping it now would run its completion in the same frame.
        if (std::find (cancelledDuringFrame.begin(), cancelledDuringFrame.end(), s) != cancelledDuringFrame.end())
            continue;
        s->frame();
    }
    --frameDepth;

    if (frameDepth == 0)
    {
        // Cleared before removeDone frees sequences, so no stale address can match a later one.
        cancelledDuringFrame.clear();
        removeDone();
        if (sequences.empty())
            stopFrames();
    }
}

void Animator::setManualFrameStep (bool manual)
{
    const juce::ScopedLock sl (lock);
    manualFrameStep = manual;
    if (manual)
        stopFrames();
    else
        startTimerIfNeeded();
}

void Animator::followDisplayOf (juce::Component& component, bool holdWhileHidden)
{
    const juce::ScopedLock sl (lock);
    // Read before stopFrames, which would otherwise hide that frames were running and leave live
    // sequences without a source.
    const bool wasRunning = isTimerRunning() || (displayClock != nullptr && displayClock->isStarted());
    stopFrames();
    displayClock = std::make_unique<DisplayFrameClock> (
        component, fps, [this] { stepFrame(); }, holdWhileHidden);
    if (wasRunning)
        startTimerIfNeeded();
}

void Animator::startTimerIfNeeded()
{
    // Manual mode blocks both sources, including when addAnimation asks for a start.
    if (manualFrameStep || sequences.empty())
        return;
    if (displayClock != nullptr)
        displayClock->start();
    else if (! isTimerRunning())
        startTimerHz (fps);
}

void Animator::stopFrames()
{
    // Both sources are stopped, whichever was in use.
    stopTimer();
    if (displayClock != nullptr)
        displayClock->stop();
}
