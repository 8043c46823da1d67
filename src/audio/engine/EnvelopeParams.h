#pragma once

#include <cstdint>

/** Timing and velocity settings of one envelope, shared by every voice of a
    part. Steps count 32-sample blocks. */
struct EnvelopeParams
{
    float sustain = 0.5f;
    float peakVelocity = 0.5f;
    float sustainVelocity = 0.5f;
    float releaseVelocity = 0.2f;
    int16_t attackSteps = 7;
    int16_t decaySteps = 350;
    int16_t releaseSteps = 444;

    /** From an envelope's seven patch bytes: attack, velocity-peak, decay,
        sustain, velocity-sustain, release, velocity-release (signed). */
    void setFromBytes (const uint8_t* bytes) noexcept;
};
