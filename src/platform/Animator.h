#pragma once

#include "platform/AnimationSequence.h"
#include "platform/DisplayFrameClock.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/** Runs animation sequences on the message thread at a fixed frame rate. The
    frame timer runs only while sequences are alive. Its list of sequences is
    guarded by a re-entrant lock, because a completion called from within a
    frame may start (and cancel) animations. With the manual frame step on,
    the timer never runs and frames happen only through stepFrame, so a test
    can walk an animation frame by frame. An animator of things drawn in one
    window can take its frames from that window's display instead of a timer
    of its own, and hold them while they are not on screen (followDisplayOf). */
class Animator : private juce::Timer
{
public:
    explicit Animator (int framesPerSecond);
    ~Animator() override;

    /** Takes the sequence, gives it an id and starts the frame timer when idle.
        Returns the id. */
    int addAnimation (std::unique_ptr<AnimationSequence> sequence);

    /** Moves every running sequence to its end; each completion follows on
        the next frame. */
    void cancelAllToEnd();

    /** Drops the sequences whose completion has run. */
    void removeDone();

    /** Whether any sequence is still alive (running or awaiting completion). */
    bool isAnimating() const;

    /** Runs one frame of every sequence present when the frame begins. */
    void stepFrame();

    void setManualFrameStep (bool manual);

    /** From now on frames come from the display of the component's window,
        on a DisplayFrameClock at the animator's rate: none while the
        component is on no screen or its window is minimised. With
        holdWhileHidden the frames are also held, whatever is alive, while
        the component or a parent is hidden or on no window: for a clock
        whose animations nobody can see for a while. The sequences keep
        their place and go on from it. The component must outlive the
        animator's frames (a member declared before the animator, or the
        animator's owner). Message thread. */
    void followDisplayOf (juce::Component& component, bool holdWhileHidden = false);

    /** Whether frames on the display are held while their component is hidden. */
    bool isHeld() const { return displayClock != nullptr && displayClock->isHeld(); }

    /** How often frames on a window's display look at whether it shows. */
    static constexpr double showingCheckMs = DisplayFrameClock::showingCheckMs;

    /** Whether frames are running: by the timer, or on the display frames. */
    bool isFrameTimerRunning() const
    {
        return isTimerRunning() || (displayClock != nullptr && displayClock->isRunning());
    }
    int getFramesPerSecond() const { return fps; }

    juce::CriticalSection& getLock() { return lock; }

private:
    void timerCallback() override { stepFrame(); }
    void startTimerIfNeeded();
    void stopFrames();

    const int fps;
    juce::CriticalSection lock;
    std::vector<std::unique_ptr<AnimationSequence>> sequences;
    std::vector<AnimationSequence*> cancelledDuringFrame;
    int nextId = 1;
    int frameDepth = 0;
    bool manualFrameStep = false;
    std::unique_ptr<DisplayFrameClock> displayClock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Animator)
};
