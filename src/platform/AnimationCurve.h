#pragma once

/** How an animated value moves from frame to frame. A curve is told the start
    and end of its run, then asked once per frame for the value that follows
    the current one. Curves with internal state (a step rate, a velocity, a
    frame count) reset it in start. */
class AnimationCurve
{
public:
    virtual ~AnimationCurve() = default;

    /** Prepares a run from startValue to endValue. */
    virtual void start (float startValue, float endValue);

    /** The value of the next frame, given the current one. */
    virtual float next (float current) = 0;

    /** Whether a value counts as arrived at the end. */
    virtual bool hasArrived (float value, float tolerance) const;

protected:
    float from = 0.0f;
    float to = 0.0f;
};
