/*
 * Carries a press from mouseDown through drag to endDrag, where the last measured speed becomes a
 * momentum animation; the wheel and setPosition jump instead. Each change of position passes
 * through moveTo, which clips it and notifies. Momentum frames arrive by callback, so momentumRun
 * tells the current run from a stopped one.
 */
#include "ui/framework/VerticalScrollOverlay.h"

#include "ui/framework/MomentumCurve.h"

#include <cmath>

VerticalScrollOverlay::VerticalScrollOverlay() = default;

VerticalScrollOverlay::~VerticalScrollOverlay()
{
    stopMomentum();
}

void VerticalScrollOverlay::mouseDown (const juce::MouseEvent& e)
{
    dragEventCount = 0;
    hasDragged = false;
    mouseDownY = e.y;
    beginDrag (e.eventTime);
}

void VerticalScrollOverlay::mouseDrag (const juce::MouseEvent& e)
{
    // The first four drag events of a press only count; from the fifth on the
    // text follows, measured from the press, so nothing of the travel is lost.
    if (dragEventCount >= 4)
    {
        drag ((double) (mouseDownY - e.y), e.eventTime);
        hasDragged = true;
    }

    if (dragEventCount < maxDragEventCount)
        ++dragEventCount;
}

void VerticalScrollOverlay::mouseUp (const juce::MouseEvent& e)
{
    // With the default settings a press of ten or more drag events is no click, however short its
    // path, while one of five to nine events that ends under 30 pixels away both clicks and
    // scrolls.
    if (dragEventCount < maxDragEventCount && std::abs (e.y - mouseDownY) < clickDistance && onClick)
        onClick (e);

    dragEventCount = 0;
    if (hasDragged)
        endDrag();
}

void VerticalScrollOverlay::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // A deltaY of 0.5 moves the offset 50 pixels towards the top.
    setPosition (position - 100.0 * (double) wheel.deltaY);
    if (onPositionChanged)
        onPositionChanged();
}

void VerticalScrollOverlay::setPosition (double newPosition)
{
    stopMomentum();
    moveTo (newPosition);
}

void VerticalScrollOverlay::beginDrag (juce::Time now)
{
    // drag adds the whole travel since the press to this offset, so clipped or skipped events
    // leave no error behind.
    grabbedPosition = position;
    releaseVelocity = 0.0;
    lastDragUpdate = now;
    stopMomentum();
}

void VerticalScrollOverlay::drag (double deltaFromStartOfDrag, juce::Time now)
{
    const double target = grabbedPosition + deltaFromStartOfDrag;
    // Events closer than 5 ms count as 5 ms apart, which keeps the division finite; 10 pixels in
    // 20 ms give 500 pixels per second.
    const double elapsed = juce::jmax (0.005, (now - lastDragUpdate).inSeconds());
    lastDragUpdate = now;

    const double velocity = (target - position) / elapsed;
    releaseVelocity = std::abs (velocity) > 0.2 ? velocity : 0.0;
    moveTo (target);
}

void VerticalScrollOverlay::endDrag()
{
    stopMomentum();
    if (releaseVelocity == 0.0)
        return;

    auto curve = std::make_unique<MomentumCurve> (releaseVelocity, 1.0 / momentumFramesPerSecond, friction,
                                                  minimumVelocity, limits);
    const float from = (float) position;
    const float rest = curve->restingPosition (from);

    auto sequence = std::make_unique<AnimationSequence>();
    sequence->then (std::make_unique<AnimatedValue> (from, rest, 0.0f, std::move (curve)));
    const int run = momentumRun;
    juce::Component::SafePointer<VerticalScrollOverlay> self (this);
    sequence->onUpdate (
        [self, run] (int, float value)
        {
            // A run that was stopped reports its end when it is dropped; ignore it.
            if (self != nullptr && self->momentumRun == run)
                self->moveTo ((double) value);
        });
    sequence->onCompletion (
        [self, run] (int)
        {
            if (self != nullptr && self->momentumRun == run)
                self->momentumActive = false;
        });
    momentumActive = true;
    animator.addAnimation (std::move (sequence));
}

void VerticalScrollOverlay::stopMomentum()
{
    // Must change before the cancel below, because the callbacks compare it with the number they
    // captured; otherwise a stopped fling would jump to its resting position.
    ++momentumRun;
    momentumActive = false;
    const juce::ScopedLock sl (animator.getLock());
    if (animator.isAnimating())
    {
        animator.cancelAllToEnd();
        animator.removeDone();
    }
}

void VerticalScrollOverlay::moveTo (double newPosition)
{
    const double clipped = limits.clipValue (newPosition);
    // A move that clipping undoes, as at either end of the range, notifies nobody.
    if (clipped == position)
        return;

    position = clipped;
    if (onPositionChanged)
        onPositionChanged();
}
