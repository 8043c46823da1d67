#pragma once

#include "audio/engine/EnvelopeParams.h"

#include <cstdint>

/** A four-stage envelope stepped once per block, with an optional gate that
    opens over half the attack and closes over a quarter of the release. The
    attack rises linearly in the output domain; the later stages move
    linearly in the square-root domain. Stage 0 means finished. */
struct EnvelopeWithGate
{
    enum Stage : int8_t
    {
        idle = 0,
        attack = 1,
        decay = 2,
        sustainStage = 3,
        release = 4
    };

    const EnvelopeParams* params = nullptr;
    float level = 0.0f;
    float increment = 0.0f;
    float sustainLevel = 0.0f;
    float peakLevel = 0.0f;
    int16_t steps = 0;
    int8_t stage = idle;
    float gate = 0.0f;
    float gateIncrement = 0.0f;
    int16_t gateSteps = 0;
    /** Set by start(), releaseNote() and reset(): the state moved outside
        process(). Whoever keeps values worked out from a resting envelope
        clears it when it works them out again. */
    bool restarted = true;

    /** Note-on with velocity v; withGate false runs it as an envelope without a gate. */
    void start (int velocity, bool withGate = true) noexcept;
    /** Note-off with velocity v. */
    void releaseNote (int velocity, bool withGate = true) noexcept;
    /** One block; returns the envelope's output. Inline: a voice steps three
        envelopes every block, and most blocks take none of the branches. */
    float process (bool withGate = true) noexcept;
    void reset() noexcept;
};

inline float EnvelopeWithGate::process (bool withGate) noexcept
{
    if (withGate && gateSteps != 0)
    {
        gate += gateIncrement;
        if (--gateSteps == 0)
        {
            gate = gateIncrement > 0.0f ? 1.0f : 0.0f;
            gateIncrement = 0.0f;
        }
    }
    if (steps != 0)
    {
        level += increment;
        if (--steps == 0)
        {
            ++stage;
            if (stage == 5)
            {
                stage = idle;
                increment = 0.0f;
            }
            else if (stage == decay)
            {
                level = peakLevel;
                increment = (sustainLevel - peakLevel) / (float) params->decaySteps;
                steps = params->decaySteps;
            }
            else
            {
                increment = 0.0f;
            }
        }
    }
    return stage == attack ? level : level * level;
}
