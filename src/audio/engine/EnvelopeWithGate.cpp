/*
 * Sets an envelope and its gate off on note-on and note-off, and process() then only adds the
 * increments worked out here. Both entry points need params to be set. The caller must pass the
 * same withGate to all three calls, or the gate stands still.
 */
#include "audio/engine/EnvelopeWithGate.h"

#include <algorithm>
#include <cmath>

void EnvelopeWithGate::reset() noexcept
{
    level = increment = sustainLevel = peakLevel = 0.0f;
    steps = 0;
    stage = idle;
    gate = gateIncrement = 0.0f;
    gateSteps = 0;
    restarted = true;
}

void EnvelopeWithGate::start (int velocity, bool withGate) noexcept
{
    const EnvelopeParams& p = *params;
    // Runs from -1 at velocity 0 to nearly 0 at 127, so a peakVelocity of 0.5 lowers the softest
    // note's peakLevel to 0.5.
    const float vv = (float) velocity * 0.00784f - 1.0f;
    restarted = true;
    level = 0.0f;
    peakLevel = 1.0f + p.peakVelocity * vv;
    sustainLevel = (1.0f + p.sustainVelocity * vv) * p.sustain;
    if (p.attackSteps > 0)
    {
        stage = attack;
        // The peak is squared because process() returns the attack's level as it is but squares
        // the later stages.
        increment = peakLevel * peakLevel / (float) p.attackSteps;
        steps = p.attackSteps;
    }
    else
    {
        stage = decay;
        level = peakLevel;
        increment = (sustainLevel - peakLevel) / (float) p.decaySteps;
        steps = p.decaySteps;
    }
    if (! withGate)
        return;
    gate = 0.0f;
    gateSteps = (int16_t) std::min (p.attackSteps / 2, 2048);
    if (gateSteps == 0)
    {
        gate = 1.0f;
        gateIncrement = 0.0f;
    }
    else
    {
        gateIncrement = 1.0f / (float) gateSteps;
    }
}

void EnvelopeWithGate::releaseNote (int velocity, bool withGate) noexcept
{
    const EnvelopeParams& p = *params;
    const float d = (float) velocity * 0.00784f;
    restarted = true;
    // Moves an attack level into the square-root domain: 0.25 becomes 0.5, which process() squares
    // back to 0.25, so the output does not jump.
    float x = stage == attack ? std::sqrt (std::max (0.0f, level)) : level;
    const float r = p.releaseVelocity;
    if (r > 0.0f)
        x = std::min (1.0f, x + r * d * d);
    else
        x = x + x * r * d;
    level = x;
    increment = -x / (float) p.releaseSteps;
    steps = p.releaseSteps;
    stage = release;
    if (withGate)
    {
        gateSteps = (int16_t) (p.releaseSteps >> 2);
        gateIncrement = gateSteps != 0 ? -gate / (float) gateSteps : 0.0f;
        if (gateSteps == 0)
            gate = 0.0f;
    }
}
