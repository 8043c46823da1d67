#pragma once

#include "platform/AnimationCurve.h"

#include <algorithm>

/** Accelerating curve: the first frame covers 1 % of the remaining distance
    and each following frame a fraction that grows by the slew factor, capped
    at 95 %. */
class AnimationEaseOut : public AnimationCurve
{
public:
    static constexpr float initialRate = 0.01f;
    static constexpr float maximumRate = 0.95f;

    explicit AnimationEaseOut (float slewFactor) : slew (slewFactor) {}

    void start (float startValue, float endValue) override
    {
        AnimationCurve::start (startValue, endValue);
        rate = initialRate;
    }

    float next (float current) override
    {
        const float value = current + (to - current) * rate;
        rate = std::min (rate * slew, maximumRate);
        return value;
    }

private:
    const float slew;
    float rate = initialRate;
};
