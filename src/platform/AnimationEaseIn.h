#pragma once

#include "platform/AnimationCurve.h"

/** Decelerating curve: every frame covers the same fraction (the slew) of the
    distance that remains, so a slew of 0.5 halves it each frame. */
class AnimationEaseIn : public AnimationCurve
{
public:
    explicit AnimationEaseIn (float slewFactor) : slew (slewFactor) {}

    float next (float current) override { return current + (to - current) * slew; }

private:
    const float slew;
};
