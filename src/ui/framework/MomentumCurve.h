#pragma once

#include "platform/AnimationCurve.h"

#include <juce_core/juce_core.h>

#include <cmath>

/** Scroll momentum after a fling, one animator frame at a time: every frame
    the velocity loses a share (the friction), and the position moves by
    velocity × frame time, clipped to the limits, so it stops at an end without
    bouncing. Once the velocity falls below the minimum it is 0 and the curve
    has arrived. The end value of the run is the resting position, found by
    walking the same steps in advance. */
class MomentumCurve : public AnimationCurve
{
public:
    MomentumCurve (double releaseVelocity, double frameSeconds, double friction, double minimumVelocity,
                   juce::Range<double> positionLimits)
        : initialVelocity (releaseVelocity), dt (frameSeconds), damping (1.0 - friction), minVelocity (minimumVelocity),
          limits (positionLimits), velocity (releaseVelocity)
    {
    }

    void start (float startValue, float endValue) override
    {
        AnimationCurve::start (startValue, endValue);
        velocity = initialVelocity;
    }

    float next (float current) override { return step (current, velocity); }

    bool hasArrived (float, float) const override { return velocity == 0.0; }

    /** Where a run from this position comes to rest. */
    float restingPosition (float from) const
    {
        double v = initialVelocity;
        float p = from;
        while (v != 0.0)
            p = step (p, v);
        return p;
    }

private:
    float step (float current, double& v) const
    {
        v *= damping;
        if (std::abs (v) < minVelocity)
        {
            v = 0.0;
            return current;
        }
        return (float) limits.clipValue ((double) current + v * dt);
    }

    const double initialVelocity;
    const double dt;
    const double damping;
    const double minVelocity;
    const juce::Range<double> limits;
    double velocity;
};
