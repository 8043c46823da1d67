#include "audio/engine/MixPrimitives.h"

#include "audio/engine/EngineMath.h"

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif
#if LUMO2_ENGINE_AVX2
 #include <immintrin.h>
#endif

void mixMono16Channel (StereoBlock32& mix, const int16_t* s, int16_t leftGain, int16_t rightGain) noexcept
{
#if defined(__SSE2__)
    // Each sample twice in a row against (left gain, right gain): the 16-bit
    // products widened in frame order are the words to add.
    const __m128i gains = _mm_set1_epi32 ((int32_t) ((uint32_t) (uint16_t) rightGain << 16 | (uint16_t) leftGain));
    int32_t* out = &mix[0][0];
    for (int k = 0; k < 32; k += 8)
    {
        const __m128i x = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (s + k));
        const __m128i pairs[2] = { _mm_unpacklo_epi16 (x, x), _mm_unpackhi_epi16 (x, x) };
        for (int h = 0; h < 2; ++h)
        {
            const __m128i lo = _mm_mullo_epi16 (pairs[h], gains), hi = _mm_mulhi_epi16 (pairs[h], gains);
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
        mix[k][0] = EngineMath::wrapAdd (mix[k][0], leftGain * s[k]);
        mix[k][1] = EngineMath::wrapAdd (mix[k][1], rightGain * s[k]);
    }
#endif
}

#if LUMO2_ENGINE_AVX2
namespace
{
    /** (x x scale) >> 16 per lane from the signed 64-bit products: bits 16 to
        47 of each, which are the whole value, (|x| < 2^31, |scale| <= 2^15). */
    __attribute__ ((target ("avx2"))) void scaleAvx2 (int32_t* words, int32_t scale) noexcept
    {
        const __m256i g = _mm256_set1_epi32 (scale);
        for (int k = 0; k < 64; k += 8)
        {
            __m256i* p = reinterpret_cast<__m256i*> (words + k);
            const __m256i x = _mm256_loadu_si256 (p);
            const __m256i even = _mm256_srli_epi64 (_mm256_mul_epi32 (x, g), 16);
            const __m256i odd = _mm256_slli_epi64 (_mm256_srli_epi64 (_mm256_mul_epi32 (_mm256_srli_epi64 (x, 32), g), 16), 32);
            _mm256_storeu_si256 (p, _mm256_blend_epi32 (even, odd, 0xAA));
        }
    }
}
#endif

void scaleAndMixMono16Channel (StereoBlock32& mix, int16_t scale, const int16_t* s, int16_t leftGain, int16_t rightGain) noexcept
{
#if LUMO2_ENGINE_AVX2
    if (EngineMath::cpuHasAvx2())
    {
        scaleAvx2 (&mix[0][0], scale);
        mixMono16Channel (mix, s, leftGain, rightGain);
        return;
    }
#endif
    for (int k = 0; k < 32; ++k)
    {
        mix[k][0] = EngineMath::wrapAdd ((int32_t) (((int64_t) scale * mix[k][0]) >> 16), leftGain * s[k]);
        mix[k][1] = EngineMath::wrapAdd ((int32_t) (((int64_t) scale * mix[k][1]) >> 16), rightGain * s[k]);
    }
}
