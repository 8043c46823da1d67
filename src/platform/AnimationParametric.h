#pragma once

#include "platform/AnimationCurve.h"

#include <algorithm>
#include <functional>

/** A curve given as a shape over normalised time: over a fixed number of
    frames the value follows start + (end - start) * shape (t), t running from
    0 to 1. The shape should give 0 at 0 and 1 at 1. */
class AnimationParametric : public AnimationCurve
{
public:
    using Shape = std::function<float (float)>;

    AnimationParametric (Shape shapeFunction, int durationInFrames)
        : shape (std::move (shapeFunction)), frames (std::max (1, durationInFrames))
    {
    }

    void start (float startValue, float endValue) override
    {
        AnimationCurve::start (startValue, endValue);
        frame = 0;
    }

    float next (float) override
    {
        frame = std::min (frame + 1, frames);
        const float t = (float) frame / (float) frames;
        return from + (to - from) * (shape ? shape (t) : t);
    }

    bool hasArrived (float, float) const override { return frame >= frames; }

    static float linear (float t) { return t; }
    static float smoothStep (float t) { return t * t * (3.0f - 2.0f * t); }

private:
    Shape shape;
    const int frames;
    int frame = 0;
};
