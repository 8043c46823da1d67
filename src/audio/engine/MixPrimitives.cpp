/*
 * Adds blocks of 32 mono 16-bit samples into interleaved stereo buses of 32-bit words, with the
 * bus scaled down first where asked. The products are exact and the sums wrap, so the vector paths
 * and the plain loops are meant to agree to the last bit, and a change to one has to be made in
 * the others. The two-bus functions do their work in one AVX2 pass when the processor has it, and
 * otherwise fall back on two calls of the one-bus functions, which choose their own path.
 */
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
    // The block is treated as 64 consecutive words, frame k at words 2k (left) and 2k + 1 (right).
    int32_t* out = &mix[0][0];
    for (int k = 0; k < 32; k += 8)
    {
        const __m128i x = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (s + k));
        const __m128i pairs[2] = { _mm_unpacklo_epi16 (x, x), _mm_unpackhi_epi16 (x, x) };
        for (int h = 0; h < 2; ++h)
        {
            // SSE2 gives the low and high halves of the 16-bit products separately; interleaving
            // them restores signed 32-bit words. A sample of -2 with a gain of 3 gives 0xFFFA and
            // 0xFFFF, which join to -6.
            const __m128i lo = _mm_mullo_epi16 (pairs[h], gains), hi = _mm_mulhi_epi16 (pairs[h], gains);
            const __m128i products[2] = { _mm_unpacklo_epi16 (lo, hi), _mm_unpackhi_epi16 (lo, hi) };
            for (int q = 0; q < 2; ++q)
            {
                // These four words belong to samples k + 4h + 2q and the next one. For k = 8, h =
                // 1, q = 1 they are words 28 to 31, the frames of samples 14 and 15.
                __m128i* m = reinterpret_cast<__m128i*> (out + 2 * k + 8 * h + 4 * q);
                _mm_storeu_si128 (m, _mm_add_epi32 (_mm_loadu_si128 (m), products[q]));
            }
        }
    }
#else
    mixMono16ChannelReference (mix, s, leftGain, rightGain);
#endif
}

void mixMono16ChannelReference (StereoBlock32& mix, const int16_t* s, int16_t leftGain, int16_t rightGain) noexcept
{
    for (int k = 0; k < 32; ++k)
    {
        // The product of two 16-bit values is at most 2^30 in magnitude and fits an int, so the
        // addition alone can overflow; wrapAdd keeps that from being signed overflow, which C++
        // leaves undefined.
        mix[k][0] = EngineMath::wrapAdd (mix[k][0], leftGain * s[k]);
        mix[k][1] = EngineMath::wrapAdd (mix[k][1], rightGain * s[k]);
    }
}

#if LUMO2_ENGINE_AVX2
namespace
{
    // Compiles single functions for AVX2 while the rest of the file keeps its baseline, so they
    // may be entered only after cpuHasAvx2() has returned true.
    #define LUMO2_AVX2 __attribute__ ((target ("avx2")))

/** (x x scale) >> 16 per lane from the signed 64-bit products: bits 16 to
        47 of each, which are the whole value, (|x| < 2^31, |scale| <= 2^15). */
LUMO2_AVX2 inline __m256i scaled (__m256i x, __m256i g) noexcept
{
    // The multiply reads the even words of x. A logical shift is enough, since the blend drops the
    // upper half where the sign would be missing.
    const __m256i even = _mm256_srli_epi64 (_mm256_mul_epi32 (x, g), 16);
    // The odd words are moved down to be multiplied, then their results are moved back up to the
    // odd lanes, which mask 0xAA selects.
    const __m256i odd = _mm256_slli_epi64 (_mm256_srli_epi64 (_mm256_mul_epi32 (_mm256_srli_epi64 (x, 32), g), 16), 32);
    return _mm256_blend_epi32 (even, odd, 0xAA);
}

LUMO2_AVX2 void scaleAvx2 (int32_t* words, int32_t scale) noexcept
{
    const __m256i g = _mm256_set1_epi32 (scale);
    for (int k = 0; k < 64; k += 8)
    {
        __m256i* p = reinterpret_cast<__m256i*> (words + k);
        _mm256_storeu_si256 (p, scaled (_mm256_loadu_si256 (p), g));
    }
}

/** Words (left, 0, right, 0) per frame: pmaddwd of a sign-extended
        sample (s, 0 or -1) with them is s x left, s x right. */
LUMO2_AVX2 inline __m256i frameGains (int16_t left, int16_t right) noexcept
{
    return _mm256_set1_epi64x ((int64_t) ((uint64_t) (uint16_t) right << 32 | (uint16_t) left));
}

/** Both buses in one pass, each sample widened and spread over its frame once. */
template <bool scaledBuses>
LUMO2_AVX2 void busesAvx2 (int32_t* main, int32_t mainScale, int16_t mainLeft, int16_t mainRight, int32_t* send,
                           int32_t sendScale, int16_t sendLeft, int16_t sendRight, const int16_t* s) noexcept
{
    const __m256i mainGains = frameGains (mainLeft, mainRight), sendGains = frameGains (sendLeft, sendRight);
    // These indices put one sample in both lanes of its frame, ready for the left and right gains.
    const __m256i firstFour = _mm256_setr_epi32 (0, 0, 1, 1, 2, 2, 3, 3);
    const __m256i lastFour = _mm256_setr_epi32 (4, 4, 5, 5, 6, 6, 7, 7);
    const __m256i ms = _mm256_set1_epi32 (mainScale), ss = _mm256_set1_epi32 (sendScale);
    for (int k = 0; k < 32; k += 8)
    {
        const __m256i x = _mm256_cvtepi16_epi32 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (s + k)));
        const __m256i frames[2] = { _mm256_permutevar8x32_epi32 (x, firstFour),
                                    _mm256_permutevar8x32_epi32 (x, lastFour) };
        for (int h = 0; h < 2; ++h)
        {
            __m256i* m = reinterpret_cast<__m256i*> (main + 2 * k + 8 * h);
            __m256i* f = reinterpret_cast<__m256i*> (send + 2 * k + 8 * h);
            // Both buses are read before either is written. If they were the same block, the
            // second store would wipe out what the first had added.
            __m256i a = _mm256_loadu_si256 (m), b = _mm256_loadu_si256 (f);
            if constexpr (scaledBuses)
            {
                a = scaled (a, ms);
                b = scaled (b, ss);
            }
            _mm256_storeu_si256 (m, _mm256_add_epi32 (a, _mm256_madd_epi16 (frames[h], mainGains)));
            _mm256_storeu_si256 (f, _mm256_add_epi32 (b, _mm256_madd_epi16 (frames[h], sendGains)));
        }
    }
}

    #undef LUMO2_AVX2
} // namespace
#endif

void scaleAndMixMono16Channel (StereoBlock32& mix, int16_t scale, const int16_t* s, int16_t leftGain,
                               int16_t rightGain) noexcept
{
#if LUMO2_ENGINE_AVX2
    if (EngineMath::cpuHasAvx2())
    {
        // The whole bus is scaled before the samples go in; the other way round, the new samples
        // would be scaled too.
        scaleAvx2 (&mix[0][0], scale);
        mixMono16Channel (mix, s, leftGain, rightGain);
        return;
    }
#endif
    for (int k = 0; k < 32; ++k)
    {
        // The scale has 16 fraction bits, so even 32767 roughly halves the bus: a word of 65536
        // becomes 32767. The product needs 64 bits, but after the shift it is at most 2^30 in
        // magnitude. The shift rounds down: -3 at a scale of 16384 becomes -1.
        mix[k][0] = EngineMath::wrapAdd ((int32_t) (((int64_t) scale * mix[k][0]) >> 16), leftGain * s[k]);
        mix[k][1] = EngineMath::wrapAdd ((int32_t) (((int64_t) scale * mix[k][1]) >> 16), rightGain * s[k]);
    }
}

void mixMono16Buses (StereoBlock32& main, int16_t mainLeft, int16_t mainRight, StereoBlock32& send, int16_t sendLeft,
                     int16_t sendRight, const int16_t* s) noexcept
{
#if LUMO2_ENGINE_AVX2
    if (EngineMath::cpuHasAvx2())
    {
        // The zero scales have no effect, because the <false> copy leaves the scaling out.
        busesAvx2<false> (&main[0][0], 0, mainLeft, mainRight, &send[0][0], 0, sendLeft, sendRight, s);
        return;
    }
#endif
    mixMono16Channel (main, s, mainLeft, mainRight);
    mixMono16Channel (send, s, sendLeft, sendRight);
}

void scaleAndMixMono16Buses (StereoBlock32& main, int16_t mainScale, int16_t mainLeft, int16_t mainRight,
                             StereoBlock32& send, int16_t sendScale, int16_t sendLeft, int16_t sendRight,
                             const int16_t* s) noexcept
{
#if LUMO2_ENGINE_AVX2
    if (EngineMath::cpuHasAvx2())
    {
        busesAvx2<true> (&main[0][0], mainScale, mainLeft, mainRight, &send[0][0], sendScale, sendLeft, sendRight, s);
        return;
    }
#endif
    scaleAndMixMono16Channel (main, mainScale, s, mainLeft, mainRight);
    scaleAndMixMono16Channel (send, sendScale, s, sendLeft, sendRight);
}
