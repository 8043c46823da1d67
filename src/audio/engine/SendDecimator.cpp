#include "audio/engine/SendDecimator.h"

#include "audio/engine/EngineMath.h"

#if defined(__SSE2__)
    #include <emmintrin.h>
#endif

#if defined(__SSE2__)
namespace
{
/** x clamped to [lo, hi] per 32-bit lane, in SSE2. */
inline __m128i clamp32 (__m128i x, __m128i lo, __m128i hi) noexcept
{
    const __m128i above = _mm_cmpgt_epi32 (x, hi);
    x = _mm_or_si128 (_mm_and_si128 (above, hi), _mm_andnot_si128 (above, x));
    const __m128i below = _mm_cmpgt_epi32 (lo, x);
    return _mm_or_si128 (_mm_and_si128 (below, lo), _mm_andnot_si128 (below, x));
}
} // namespace
#endif

namespace
{
/** The smoothing chains, both lanes in one loop: their chains are
        independent and overlap. Each keeps (s + v) >> 1, which fits in 32
        bits; clamping it to [-2^30, 2^30) is clamping s + v to 32 bits and
        then halving, since the halving is monotone. */
[[gnu::always_inline]] inline void smoothSend (const StereoBlock32& send, int32_t (&smoothing)[2],
                                               int32_t (&halves)[16][2]) noexcept
{
    int64_t s[2] = { smoothing[0], smoothing[1] };
#pragma GCC unroll 16
    for (int k = 0; k < 16; ++k)
        for (int lane = 0; lane < 2; ++lane)
        {
            const int64_t v = s[lane] + (((int64_t) send[2 * k][lane] - s[lane]) >> 2);
            s[lane] = v + (((int64_t) send[2 * k + 1][lane] - v) >> 2);
            halves[k][lane] = (int32_t) ((s[lane] + v) >> 1);
        }
    for (int lane = 0; lane < 2; ++lane)
        smoothing[lane] = (int32_t) s[lane] + 1;
}

/** y = x - p1 - p2 with p = y >> 3 on each lane as plain scalar code,
        x each half clamped to [-2^30, 2^30). */
void highPassReference (const int32_t (&halves)[16][2], int32_t (&previous1)[2], int32_t (&previous2)[2],
                        int16_t* const (&out)[2]) noexcept
{
    for (int lane = 0; lane < 2; ++lane)
    {
        int32_t p1 = previous1[lane], p2 = previous2[lane];
        for (int k = 0; k < 16; ++k)
        {
            const int32_t y = EngineMath::clampValue<int32_t> (halves[k][lane], -(1 << 30), (1 << 30) - 1) - p1 - p2;
            out[lane][k] = EngineMath::saturate16 (y >> 12);
            p2 = p1;
            p1 = y >> 3;
        }
        previous1[lane] = p1;
        previous2[lane] = p2;
    }
}
} // namespace

void SendDecimator::process (const StereoBlock32& send, int16_t (&reverbIn)[16], int16_t (&delayIn)[16]) noexcept
{
    alignas (16) int32_t halves[16][2];
    smoothSend (send, smoothing, halves);

    // Then y = x - p1 - p2 with p = y >> 3, both lanes side by side. With
    // |x| <= 2^30 and |p| <= 2^28, |y| < 1.5 x 2^30 and y >> 3 again lies
    // within 2^28 (the state starts at 0), so all of it fits in 32 bits.
    int16_t* const out[2] = { reverbIn, delayIn };
#if defined(__SSE2__)
    {
        const __m128i lo = _mm_set1_epi32 (-(1 << 30)), hi = _mm_set1_epi32 ((1 << 30) - 1);
        for (int k = 0; k < 16; k += 2)
        {
            __m128i* h = reinterpret_cast<__m128i*> (halves[k]);
            _mm_store_si128 (h, clamp32 (_mm_load_si128 (h), lo, hi));
        }
        __m128i p1 = _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (previous1));
        __m128i p2 = _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (previous2));
        alignas (16) int32_t shifted[16][2];
        for (int k = 0; k < 16; ++k)
        {
            const __m128i y =
                _mm_sub_epi32 (_mm_sub_epi32 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (halves[k])), p1), p2);
            _mm_storel_epi64 (reinterpret_cast<__m128i*> (shifted[k]), _mm_srai_epi32 (y, 12));
            p2 = p1;
            p1 = _mm_srai_epi32 (y, 3);
        }
        _mm_storel_epi64 (reinterpret_cast<__m128i*> (previous1), p1);
        _mm_storel_epi64 (reinterpret_cast<__m128i*> (previous2), p2);
        // Saturated to 16 bits (32767 exactly from y = 2^27 up), then the
        // interleaved (reverb, delay) words into their rows.
        for (int k = 0; k < 16; k += 4)
        {
            const __m128i w = _mm_packs_epi32 (_mm_load_si128 (reinterpret_cast<const __m128i*> (shifted[k])),
                                               _mm_load_si128 (reinterpret_cast<const __m128i*> (shifted[k + 2])));
            const __m128i r = _mm_shuffle_epi32 (
                _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (w, _MM_SHUFFLE (3, 1, 2, 0)), _MM_SHUFFLE (3, 1, 2, 0)),
                _MM_SHUFFLE (3, 1, 2, 0));
            _mm_storel_epi64 (reinterpret_cast<__m128i*> (out[0] + k), r);
            _mm_storel_epi64 (reinterpret_cast<__m128i*> (out[1] + k), _mm_srli_si128 (r, 8));
        }
    }
#else
    highPassReference (halves, previous1, previous2, out);
#endif
}

void SendDecimator::processReference (const StereoBlock32& send, int16_t (&reverbIn)[16],
                                      int16_t (&delayIn)[16]) noexcept
{
    int32_t halves[16][2];
    smoothSend (send, smoothing, halves);
    int16_t* const out[2] = { reverbIn, delayIn };
    highPassReference (halves, previous1, previous2, out);
}
