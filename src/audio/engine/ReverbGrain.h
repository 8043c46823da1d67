#pragma once

#include <cstdint>

#if defined(__SSE2__)
    #include <emmintrin.h>
#endif

/** One read tap of the reverb ring that hops to a new random offset and
    crossfades to it, blurring the ring's echoes into a diffuse tail. */
struct ReverbGrain
{
    int16_t newOffset = 640;
    int16_t oldOffset = 512;
    int16_t position = 0; // 4096 = fully at the new offset
    uint8_t crossfadeStep = 32;
    uint8_t holdCountdown = 0;

    /** Sixteen taps of the ring into out; the ring's 4096 samples are
        followed by a copy of its first 16, so no run of 16 wraps. */
    void process (const int16_t* ring, int writeIndex, int32_t* out, uint16_t random) noexcept;
    /** process() as plain scalar code: targets without SSE2 run it, and the
        kernel tests hold the vector copy to it. */
    void processReference (const int16_t* ring, int writeIndex, int32_t* out, uint16_t random) noexcept;

private:
    /** Sixteen taps crossfaded from a to b, the new one's weight p / 4096
        moving on by step a tap; returns the weight after them. In 64 bits:
        past 16 bits of weight a full-scale difference times it leaves 32. */
    static int32_t crossfade (const int16_t* a, const int16_t* b, int32_t p, int step, int32_t* out) noexcept
    {
        for (int k = 0; k < 16; ++k)
        {
            out[k] = (int32_t) (((int64_t) a[k] * 4096 + (int64_t) (b[k] - a[k]) * p) >> 12);
            p += step;
        }
        return p;
    }

    /** The hold and the next hop, once the block's taps are read. */
    void moveOn (int32_t p, uint16_t r) noexcept;
};

// Inline, so that it is compiled into each of the reverb's copies.
inline void ReverbGrain::process (const int16_t* ring, int w, int32_t* out, uint16_t r) noexcept
{
    const int step = holdCountdown > 0 ? 0 : crossfadeStep;
    const int oldPos = (w + oldOffset) & 4095, newPos = (w + newOffset) & 4095;
    int32_t p = position;
#if defined(__SSE2__)
    // a x 4096 + (b - a) x p is a x (4096 - p) + b x p: a pmaddwd of the
    // interleaved samples with the weights (4096 - p, p), which stay within
    // 16 bits while p does (a crossfade ends a little past 4096).
    if (p + 15 * step <= 32767)
    {
        const __m128i steps = _mm_set1_epi16 ((int16_t) step);
        const __m128i rampOf4 = _mm_mullo_epi16 (steps, _mm_setr_epi16 (0, 0, -1, 1, -2, 2, -3, 3));
        const __m128i next4 = _mm_mullo_epi16 (steps, _mm_setr_epi16 (-4, 4, -4, 4, -4, 4, -4, 4));
        __m128i weights =
            _mm_add_epi16 (_mm_set1_epi32 ((int32_t) ((uint32_t) p << 16 | (uint16_t) (4096 - p))), rampOf4);
        for (int h = 0; h < 2; ++h)
        {
            const __m128i a = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (ring + oldPos + 8 * h));
            const __m128i b = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (ring + newPos + 8 * h));
            const __m128i pairs[2] = { _mm_unpacklo_epi16 (a, b), _mm_unpackhi_epi16 (a, b) };
            for (int q = 0; q < 2; ++q)
            {
                _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + 8 * h + 4 * q),
                                  _mm_srai_epi32 (_mm_madd_epi16 (pairs[q], weights), 12));
                weights = _mm_add_epi16 (weights, next4);
            }
        }
        p += 16 * step;
    }
    else
#endif
        p = crossfade (ring + oldPos, ring + newPos, p, step, out);
    moveOn (p, r);
}

inline void ReverbGrain::processReference (const int16_t* ring, int w, int32_t* out, uint16_t r) noexcept
{
    const int step = holdCountdown > 0 ? 0 : crossfadeStep;
    const int oldPos = (w + oldOffset) & 4095, newPos = (w + newOffset) & 4095;
    moveOn (crossfade (ring + oldPos, ring + newPos, position, step, out), r);
}

inline void ReverbGrain::moveOn (int32_t p, uint16_t r) noexcept
{
    position = (int16_t) (p > 32767 ? 32767 : p);
    if (holdCountdown > 0)
    {
        if (holdCountdown-- == 1)
        {
            oldOffset = newOffset;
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
