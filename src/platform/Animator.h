#pragma once

#include "platform/AnimationSequence.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/** Runs animation sequences on the message thread at a fixed frame rate. The
    frame timer runs only while sequences are alive. Its list of sequences is
    guarded by a re-entrant lock, because a completion called from within a
    frame may start (and cancel) animations. With the manual frame step on,
    the timer never runs and frames happen only through stepFrame, so a test
    can walk an animation frame by frame. A clock nobody sees can be held.
    An animator of things drawn in one window can take its frames from that
    window's display instead of a timer of its own (followDisplayOf). */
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

    /** While held the frame timer does not run, whatever is alive: the
        sequences keep their place and go on from it once released. For a
        clock whose animations nobody can see for a while. */
    void setHeld (bool held);
    bool isHeld() const { return held; }

    /** From now on frames come from the display of the component's window,
        which the framework counts anyway and paints on: a frame runs on the
        first display frame after each 1/fps of a second, adding no wake-up
        of its own, and none runs while the component is on no screen. The
        framework tells nobody when its window is minimised and goes on
        counting the window's frames, so while frames run the animator asks
        whether the component shows (a question to the display server) once
        every showingCheckMs of display frames: minimised, the sequences keep
        their place, and they go on from it within that time once the window
        is restored. The component must outlive the animator's frames (a
        member declared before the animator, or the animator's owner).
        Message thread. */
    void followDisplayOf (juce::Component& component);

    /** How often frames on a window's display look at whether it shows. */
    static constexpr double showingCheckMs = 250.0;

    /** Whether frames are running: by the timer, or on the display frames. */
    bool isFrameTimerRunning() const { return isTimerRunning() || displayFramesRunning; }
    int getFramesPerSecond() const { return fps; }

    juce::CriticalSection& getLock() { return lock; }

private:
    void timerCallback() override { stepFrame(); }
    void startTimerIfNeeded();
    void stopFrames();
    /** Sets one of the flags that keep the frame timer stopped. */
    void setTimerStopper (bool& stopper, bool on);
    void onDisplayFrame();
    /** Whether the followed component shows, asked again once its last
        answer is showingCheckMs old. */
    bool followedIsShowing (double nowMs);

    const int fps;
    juce::CriticalSection lock;
    std::vector<std::unique_ptr<AnimationSequence>> sequences;
    std::vector<AnimationSequence*> cancelledDuringFrame;
    int nextId = 1;
    int frameDepth = 0;
    bool manualFrameStep = false;
    bool held = false;
    std::unique_ptr<juce::VBlankAttachment> displayFrames;
    juce::Component* followed = nullptr;
    bool displayFramesRunning = false;
    bool followedShowing = true;
    double lastFrameMs = 0.0;
    double lastShowingCheckMs = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Animator)
};
