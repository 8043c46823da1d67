#include "audio/engine/SendDecimator.h"

#include "audio/engine/EngineMath.h"

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

void SendDecimator::process (const StereoBlock32& send, int16_t (&reverbIn)[16], int16_t (&delayIn)[16]) noexcept
{
    // Both lanes in one loop: their chains are independent and overlap.
    int64_t s[2] = { smoothing[0], smoothing[1] };
    int32_t p1[2] = { previous1[0], previous1[1] }, p2[2] = { previous2[0], previous2[1] };
    int16_t* const out[2] = { reverbIn, delayIn };
    // y >> 12 fits in 32 bits (|y| < 2^34); saturated to 16 bits it is the
    // output: 32767 exactly from y = 2^27 up.
    int32_t shifted[2][16];
    for (int k = 0; k < 16; ++k)
    {
        for (int lane = 0; lane < 2; ++lane)
        {
            const int64_t v = s[lane] + (((int64_t) send[2 * k][lane] - s[lane]) >> 2);
            s[lane] = v + (((int64_t) send[2 * k + 1][lane] - v) >> 2);
            const int64_t sum = EngineMath::clampValue<int64_t> (s[lane] + v, INT32_MIN, INT32_MAX);
            const int64_t y = (sum >> 1) - p1[lane] - p2[lane];
            shifted[lane][k] = (int32_t) (y >> 12);
            p2[lane] = p1[lane];
            p1[lane] = (int32_t) (y >> 3);
        }
    }
    for (int lane = 0; lane < 2; ++lane)
    {
#if defined(__SSE2__)
        for (int k = 0; k < 16; k += 8)
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (out[lane] + k),
                              _mm_packs_epi32 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (shifted[lane] + k)),
                                               _mm_loadu_si128 (reinterpret_cast<const __m128i*> (shifted[lane] + k + 4))));
#else
        for (int k = 0; k < 16; ++k)
            out[lane][k] = EngineMath::saturate16 (shifted[lane][k]);
#endif
    }
    for (int lane = 0; lane < 2; ++lane)
    {
        smoothing[lane] = (int32_t) s[lane] + 1;
        previous1[lane] = p1[lane];
        previous2[lane] = p2[lane];
    }
}
