/*
 * Smooths two noise rows with one-pole filters and multiplies them by two linearly ramped levels
 * to fill a block of 32 stereo samples. The scalar and AVX2 paths run the same steps: filter,
 * store the last outputs as the states for the next block, then mix. The caller advances the
 * ramp's start itself.
 */
#include "audio/engine/DrumTailKernels.h"

#if LUMO2_ENGINE_AVX2
    #include <immintrin.h>
#endif

namespace DrumTailKernels
{
void filterBandNoiseReference (const int16_t (*noiseBlock)[32], int32_t noiseFilterLeft, int32_t noiseFilterRight,
                               int32_t (*noise)[2]) noexcept
{
    int32_t nL = noiseFilterLeft, nR = noiseFilterRight;
    for (int k = 0; k < 32; ++k)
    {
        // Each step covers an eighth of the distance, rounded down: from 0 towards 100 it goes to
        // 12, then 23. The state never passes the input, so it stays in 16-bit range and narrowing
        // it later loses nothing.
        nL += (noiseBlock[2][k] - nL) >> 3;
        nR += (noiseBlock[3][k] - nR) >> 3;
        noise[k][0] = nL;
        noise[k][1] = nR;
    }
}

void tailsReference (const int16_t (*noiseBlock)[32], int16_t& noiseFilterLeft, int16_t& noiseFilterRight,
                     int32_t startL, int32_t stepL, int32_t startR, int32_t stepR, int32_t (*mix)[2]) noexcept
{
    FilteredNoise noise;
    filterBandNoiseReference (noiseBlock, noiseFilterLeft, noiseFilterRight, noise);
    noiseFilterLeft = (int16_t) noise[31][0];
    noiseFilterRight = (int16_t) noise[31][1];
    mixTails (noise, startL, stepL, startR, stepR, mix);
}

#if LUMO2_ENGINE_AVX2
namespace
{
/** The tail mix, (level x noise) >> 16 in 32 bits per word, from the
            interleaved band-noise levels and the levels ramped across the block. */
__attribute__ ((target ("avx2"))) void tailMixAvx2 (const int32_t* noise, int32_t startL, int32_t stepL, int32_t startR,
                                                    int32_t stepR, int32_t* mix) noexcept
{
    __m256i level = _mm256_setr_epi32 (startL, startR, startL + stepL, startR + stepR, startL + 2 * stepL,
                                       startR + 2 * stepR, startL + 3 * stepL, startR + 3 * stepR);
    // A vector holds four left and right pairs, so each level advances by four samples' steps per
    // round.
    const __m256i next =
        _mm256_setr_epi32 (4 * stepL, 4 * stepR, 4 * stepL, 4 * stepR, 4 * stepL, 4 * stepR, 4 * stepL, 4 * stepR);
    for (int k = 0; k < 64; k += 8)
    {
        const __m256i n = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (noise + k));
        // The multiply takes the low word of each 64-bit lane, here the left side. The result
        // keeps bits 16 to 47, so a logical shift serves as well as an arithmetic one.
        const __m256i even = _mm256_srli_epi64 (_mm256_mul_epi32 (level, n), 16);
        // Shifting by 32 brings the right side into the low words; its products are moved back up
        // before the blend.
        const __m256i odd = _mm256_mul_epi32 (_mm256_srli_epi64 (level, 32), _mm256_srli_epi64 (n, 32));
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (mix + k),
                             _mm256_blend_epi32 (even, _mm256_slli_epi64 (_mm256_srli_epi64 (odd, 16), 32), 0xAA));
        level = _mm256_add_epi32 (level, next);
    }
}
} // namespace

__attribute__ ((target ("avx2"))) void tailsAvx2 (const int16_t (*noiseBlock)[32], int16_t& noiseFilterLeft,
                                                  int16_t& noiseFilterRight, int32_t startL, int32_t stepL,
                                                  int32_t startR, int32_t stepR, int32_t* mix) noexcept
{
    alignas (32) FilteredNoise noise;
    filterBandNoise (noiseBlock, noiseFilterLeft, noiseFilterRight, noise);
    noiseFilterLeft = (int16_t) noise[31][0];
    noiseFilterRight = (int16_t) noise[31][1];
    tailMixAvx2 (&noise[0][0], startL, stepL, startR, stepR, mix);
}
#endif
} // namespace DrumTailKernels
