/*
 * Reads the ring at an old and a new offset, crossfades between them, then holds for one to four
 * blocks before choosing the next offset.
 */
#include "audio/engine/ReverbGrain.h"

void ReverbGrain::process (const int16_t* ring, int w, int32_t* out, uint16_t r) noexcept
{
    const int step = holdCountdown > 0 ? 0 : crossfadeStep;
    const int oldPos = w + oldOffset, newPos = w + newOffset;
    int32_t p = position;
    for (int k = 0; k < 16; ++k)
    {
        const int32_t a = ring[(oldPos + k) & 4095];
        const int32_t b = ring[(newPos + k) & 4095];
        out[k] = (a * 4096 + (b - a) * p) >> 12;
        p += step;
    }
    position = (int16_t) (p > 32767 ? 32767 : p);
    if (holdCountdown > 0)
    {
        if (holdCountdown-- == 1)
        {
            oldOffset = newOffset;
            // The offset runs from 4080 (r = 0) down to 497 (r = 65535), so the tap lags w by 16
            // to 3599 samples.
            newOffset = (int16_t) (4080 - ((r * 3584) >> 16));
            crossfadeStep = (uint8_t) (16 << (r & 1));
            position = 0;
        }
    }
    else if (position > 4095)
    {
        holdCountdown = (uint8_t) ((r & 3) + 1);
    }
}
