/*
 * Steps one value per advance call, from the start value through the curve to the exact end value.
 * Once finished, further calls repeat the end value.
 */
#include "platform/AnimatedValue.h"

#include <cmath>

AnimatedValue::AnimatedValue (float start, float end, float tol, std::unique_ptr<AnimationCurve> c)
    : startValue (start), endValue (end), tolerance (tol), curve (std::move (c)), value (start)
{
    if (curve != nullptr)
        curve->start (startValue, endValue);
}

float AnimatedValue::advance()
{
    if (finished)
        return value;

    if (! started)
    {
        started = true;
        value = startValue;
        // From 0.995 to 1 with tolerance 0.01, the first frame already returns 1 and finishes.
        if (std::abs (endValue - value) < tolerance)
            return moveToEnd();
        return value;
    }

    // Without a curve, frame one shows the start and frame two the end.
    if (curve == nullptr)
        return moveToEnd();

    value = curve->next (value);
    if (curve->hasArrived (value, tolerance))
        return moveToEnd();
    return value;
}

float AnimatedValue::moveToEnd()
{
    started = true;
    finished = true;
    value = endValue;
    return value;
}
