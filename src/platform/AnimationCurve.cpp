/*
 * Keeps the run's two ends and tests arrival strictly, so a zero tolerance never matches.
 */
#include "platform/AnimationCurve.h"

#include <cmath>

void AnimationCurve::start (float startValue, float endValue)
{
    from = startValue;
    to = endValue;
}

bool AnimationCurve::hasArrived (float value, float tolerance) const
{
    return std::abs (to - value) < tolerance;
}
