#pragma once

#include "audio/engine/MixPrimitives.h"

#include <cstdint>

/** Reduces the 48 kHz effect-send bus to 16 samples per lane at 24 kHz: the
    left words feed the reverb lane, the right words the delay lane. */
struct SendDecimator
{
    int32_t smoothing[2] = { 0, 0 };
    int32_t previous1[2] = { 0, 0 };
    int32_t previous2[2] = { 0, 0 };

    void process (const StereoBlock32& send, int16_t (&reverbIn)[16], int16_t (&delayIn)[16]) noexcept;
    /** process() as plain scalar code: targets without SSE2 run it, and the
        kernel tests hold the vector copy to it. */
    void processReference (const StereoBlock32& send, int16_t (&reverbIn)[16], int16_t (&delayIn)[16]) noexcept;
    void reset() noexcept { *this = SendDecimator {}; }
};
