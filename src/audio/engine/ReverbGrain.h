#pragma once

#include <cstdint>

/** One read tap of the reverb ring that hops to a new random offset and
    crossfades to it, blurring the ring's echoes into a diffuse tail. */
struct ReverbGrain
{
    int16_t newOffset = 640;
    int16_t oldOffset = 512;
    int16_t position = 0;        // 4096 = fully at the new offset
    uint8_t crossfadeStep = 32;
    uint8_t holdCountdown = 0;

    /** Sixteen taps of the ring into out; the ring's 4096 samples are
        followed by a copy of its first 16, so no run of 16 wraps. */
    void process (const int16_t* ring, int writeIndex, int32_t* out, uint16_t random) noexcept;
};
