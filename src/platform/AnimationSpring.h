#pragma once

#include "platform/AnimationCurve.h"

#include <cmath>

/** Damped spring: the distance to the end accelerates the value, damping takes
    a share of the speed every frame, so the value may overshoot and swing back.
    It has arrived only once it is near the end and nearly at rest. */
class AnimationSpring : public AnimationCurve
{
public:
    AnimationSpring (float stiffnessPerFrame, float dampingPerFrame)
        : stiffness (stiffnessPerFrame), damping (dampingPerFrame)
    {
    }

    void start (float startValue, float endValue) override
    {
        AnimationCurve::start (startValue, endValue);
        velocity = 0.0f;
    }

    float next (float current) override
    {
        velocity = (velocity + (to - current) * stiffness) * (1.0f - damping);
        return current + velocity;
    }

    bool hasArrived (float value, float tolerance) const override
    {
        return AnimationCurve::hasArrived (value, tolerance) && std::abs (velocity) < tolerance;
    }

private:
    const float stiffness;
    const float damping;
    float velocity = 0.0f;
};
