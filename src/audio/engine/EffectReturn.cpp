#include "audio/engine/EffectReturn.h"

#include "audio/engine/EngineMath.h"

#include <algorithm>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace
{
    /** Each sample q followed by o becomes q - t and o + t, t = (q - o + 2) >> 2. */
    void upsample (const int16_t* o, int16_t previous, int16_t* out) noexcept
    {
#if defined(__SSE2__)
        // t from quarters in 16 bits: with q = 4 qa + qb and o = 4 oa + ob
        // (qb, ob in 0..3), t = qa - oa + ((qb - ob + 2) >> 2).
        const __m128i o0 = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (o));
        const __m128i o1 = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (o + 8));
        const __m128i q0 = _mm_insert_epi16 (_mm_slli_si128 (o0, 2), previous, 0);
        const __m128i q1 = _mm_or_si128 (_mm_slli_si128 (o1, 2), _mm_srli_si128 (o0, 14));
        const __m128i three = _mm_set1_epi16 (3), two = _mm_set1_epi16 (2);
        const __m128i os[2] = { o0, o1 }, qs[2] = { q0, q1 };
        for (int h = 0; h < 2; ++h)
        {
            const __m128i q = qs[h], x = os[h];
            const __m128i low = _mm_add_epi16 (_mm_sub_epi16 (_mm_and_si128 (q, three), _mm_and_si128 (x, three)), two);
            const __m128i t = _mm_add_epi16 (_mm_sub_epi16 (_mm_srai_epi16 (q, 2), _mm_srai_epi16 (x, 2)), _mm_srai_epi16 (low, 2));
            const __m128i first = _mm_sub_epi16 (q, t), second = _mm_add_epi16 (x, t);
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + 16 * h), _mm_unpacklo_epi16 (first, second));
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + 16 * h + 8), _mm_unpackhi_epi16 (first, second));
        }
#else
        for (int j = 0; j < 16; ++j)
        {
            const int32_t q = j == 0 ? previous : o[j - 1];
            const int32_t t = (q - o[j] + 2) >> 2;
            out[2 * j] = (int16_t) (q - t);
            out[2 * j + 1] = (int16_t) (o[j] + t);
        }
#endif
    }
}

void EffectReturn::add (StereoBlock32& mix, const int16_t* left, const int16_t* right, int16_t gain) noexcept
{
    int16_t up[2][32];
    upsample (left, last[0], up[0]);
    if (right != nullptr)
        upsample (right, last[1], up[1]);
    const int32_t g0 = previousGain;
    const int16_t* r = up[right != nullptr ? 1 : 0];
#if defined(__SSE2__)
    // The ramped gain lies between the two gains, so it and its products
    // with the 16-bit samples are pmullw / pmulhw pairs; the words interleaved
    // (left, right) per frame come out widened in the mix's order.
    alignas (16) int16_t g[32];
    if (gain == g0)
        std::fill (g, g + 32, gain);
    else
        for (int k = 0; k < 32; ++k)
            g[k] = (int16_t) (((g0 << 16) + (k + 1) * ((gain - g0) << 11)) >> 16);
    int32_t* out = &mix[0][0];
    for (int k = 0; k < 32; k += 8)
    {
        const __m128i gk = _mm_load_si128 (reinterpret_cast<const __m128i*> (g + k));
        const __m128i l = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (up[0] + k));
        const __m128i rr = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (r + k));
        const __m128i samples[2] = { _mm_unpacklo_epi16 (l, rr), _mm_unpackhi_epi16 (l, rr) };
        const __m128i gains[2] = { _mm_unpacklo_epi16 (gk, gk), _mm_unpackhi_epi16 (gk, gk) };
        for (int h = 0; h < 2; ++h)
        {
            const __m128i lo = _mm_mullo_epi16 (samples[h], gains[h]), hi = _mm_mulhi_epi16 (samples[h], gains[h]);
            const __m128i products[2] = { _mm_unpacklo_epi16 (lo, hi), _mm_unpackhi_epi16 (lo, hi) };
            for (int q = 0; q < 2; ++q)
            {
                __m128i* m = reinterpret_cast<__m128i*> (out + 2 * k + 8 * h + 4 * q);
                _mm_storeu_si128 (m, _mm_add_epi32 (_mm_loadu_si128 (m), products[q]));
            }
        }
    }
#else
    for (int k = 0; k < 32; ++k)
    {
        const int32_t g = ((g0 << 16) + (k + 1) * ((gain - g0) << 11)) >> 16;
        mix[k][0] = EngineMath::wrapAdd (mix[k][0], up[0][k] * g);
        mix[k][1] = EngineMath::wrapAdd (mix[k][1], r[k] * g);
    }
#endif
    previousGain = gain;
    last[0] = left[15];
    if (right != nullptr)
        last[1] = right[15];
}
