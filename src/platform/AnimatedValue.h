#pragma once

#include "platform/AnimationCurve.h"

#include <memory>

/** One value animated from a start to an end value along a curve. The first
    frame gives the start value; each later frame asks the curve for the next
    one. A value that the curve reports as arrived (within the tolerance) is
    snapped to exactly the end value, and the animation is then finished. */
class AnimatedValue
{
public:
    AnimatedValue (float startValue, float endValue, float tolerance, std::unique_ptr<AnimationCurve> curve);

    /** Computes the value of the next frame and returns it. */
    float advance();

    /** Jumps to the end value and finishes. */
    float moveToEnd();

    bool isFinished() const { return finished; }
    float getValue() const { return value; }
    float getStartValue() const { return startValue; }
    float getEndValue() const { return endValue; }

private:
    const float startValue;
    const float endValue;
    const float tolerance;
    std::unique_ptr<AnimationCurve> curve;
    float value;
    bool started = false;
    bool finished = false;
};
