#pragma once

#include "platform/Animator.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A transparent layer that turns drags and wheel moves over a text into a
    vertical scroll offset, with momentum after a fling. The first few drag
    events of a press move nothing, so the jitter of a click never scrolls; a
    press that barely moved counts as a click. The momentum runs as frames of
    the overlay's own animator at 60 frames per second, so a test can drive it
    frame by frame with the animator's manual step. */
class VerticalScrollOverlay : public juce::Component
{
public:
    static constexpr int momentumFramesPerSecond = 60;
    static constexpr double friction = 0.04;
    static constexpr double minimumVelocity = 0.05;

    VerticalScrollOverlay();
    ~VerticalScrollOverlay() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    /** The scroll offset in pixels (0 = top of the text). */
    double getPosition() const { return position; }

    /** Moves to the position clipped to the limits; stops any momentum. */
    void setPosition (double newPosition);

    /** Setting the limits does not move the current position. */
    void setLimits (juce::Range<double> newLimits) { limits = newLimits; }
    juce::Range<double> getLimits() const { return limits; }

    /** Whether momentum after a fling is still moving the text. */
    bool isMoving() const { return momentumActive; }
    Animator& getAnimator() { return animator; }

    std::function<void()> onPositionChanged;
    std::function<void (const juce::MouseEvent&)> onClick;

    int dragEventCount = 0;
    int maxDragEventCount = 10;
    int clickDistance = 30;
    int mouseDownY = 0;
    bool hasDragged = false;

private:
    void beginDrag (juce::Time now);
    void drag (double deltaFromStartOfDrag, juce::Time now);
    void endDrag();
    void stopMomentum();
    void moveTo (double newPosition);

    double position = 0.0;
    juce::Range<double> limits { -std::numeric_limits<double>::max(), std::numeric_limits<double>::max() };
    double grabbedPosition = 0.0;
    double releaseVelocity = 0.0;
    juce::Time lastDragUpdate;
    int momentumRun = 0;
    bool momentumActive = false;
    Animator animator { momentumFramesPerSecond };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VerticalScrollOverlay)
};
