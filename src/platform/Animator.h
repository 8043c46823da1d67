#pragma once

#include "platform/AnimationSequence.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <vector>

/** Runs animation sequences on the message thread at a fixed frame rate. The
    frame timer runs only while sequences are alive. Its list of sequences is
    guarded by a re-entrant lock, because a completion called from within a
    frame may start (and cancel) animations. With the manual frame step on,
    the timer never runs and frames happen only through stepFrame, so a test
    can walk an animation frame by frame. */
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
    bool isFrameTimerRunning() const { return isTimerRunning(); }
    int getFramesPerSecond() const { return fps; }

    juce::CriticalSection& getLock() { return lock; }

private:
    void timerCallback() override { stepFrame(); }
    void startTimerIfNeeded();

    const int fps;
    juce::CriticalSection lock;
    std::vector<std::unique_ptr<AnimationSequence>> sequences;
    std::vector<AnimationSequence*> cancelledDuringFrame;
    int nextId = 1;
    int frameDepth = 0;
    bool manualFrameStep = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Animator)
};
