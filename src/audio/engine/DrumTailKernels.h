#pragma once

#include "audio/engine/EngineMath.h"

#include <cstdint>

#if defined(__SSE2__)
    #include <emmintrin.h>
#endif

/** The drum kit's band-noise tails: the two band-noise filters over the
    noise rows 2 and 3, then the tails' levels, ramped across the block, times
    them into the kit's mix. The vector forms beside the plain scalar one,
    which targets without SSE2 run and the kernel tests hold them to. */
namespace DrumTailKernels
{
/** The filters' states (left, right) after each sample of the block. */
using FilteredNoise = int32_t[32][2];

/** filterBandNoise() as plain scalar code. */
void filterBandNoiseReference (const int16_t (*noiseBlock)[32], int32_t noiseFilterLeft, int32_t noiseFilterRight,
                               int32_t (*noise)[2]) noexcept;

/** The two band-noise filters side by side, n += (band - n) >> 3, from
        the states (left, right) over the noise rows 2 and 3. */
[[gnu::always_inline]] inline void filterBandNoise (const int16_t (*noiseBlock)[32], int32_t noiseFilterLeft,
                                                    int32_t noiseFilterRight, int32_t (*noise)[2]) noexcept
{
#if defined(__SSE2__)
    __m128i n = _mm_setr_epi32 (noiseFilterLeft, noiseFilterRight, 0, 0);
    const int16_t* bandL = noiseBlock[2];
    const int16_t* bandR = noiseBlock[3];
    for (int k = 0; k < 32; k += 4)
    {
        const __m128i w = _mm_unpacklo_epi16 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (bandL + k)),
                                              _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (bandR + k)));
        const __m128i pairs[2] = { _mm_srai_epi32 (_mm_unpacklo_epi16 (w, w), 16),
                                   _mm_srai_epi32 (_mm_unpackhi_epi16 (w, w), 16) };
        for (int q = 0; q < 2; ++q)
        {
            n = _mm_add_epi32 (n, _mm_srai_epi32 (_mm_sub_epi32 (pairs[q], n), 3));
            _mm_storel_epi64 (reinterpret_cast<__m128i*> (noise[k + 2 * q]), n);
            n = _mm_add_epi32 (n, _mm_srai_epi32 (_mm_sub_epi32 (_mm_srli_si128 (pairs[q], 8), n), 3));
            _mm_storel_epi64 (reinterpret_cast<__m128i*> (noise[k + 2 * q + 1]), n);
        }
    }
#else
    filterBandNoiseReference (noiseBlock, noiseFilterLeft, noiseFilterRight, noise);
#endif
}

/** The tail mix, (level x noise) >> 16 in 32 bits per word, the levels
        startL + k stepL and startR + k stepR at sample k. */
[[gnu::always_inline]] inline void mixTails (const int32_t (*noise)[2], int32_t startL, int32_t stepL, int32_t startR,
                                             int32_t stepR, int32_t (*mix)[2]) noexcept
{
    for (int k = 0; k < 32; ++k)
    {
        mix[k][0] = (int32_t) (((int64_t) (startL + k * stepL) * noise[k][0]) >> 16);
        mix[k][1] = (int32_t) (((int64_t) (startR + k * stepR) * noise[k][1]) >> 16);
    }
}

#if LUMO2_ENGINE_AVX2
/** The band-noise filters and the tail mix in AVX2 code: the filters'
        chain in three-operand instructions needs no copies. */
void tailsAvx2 (const int16_t (*noiseBlock)[32], int16_t& noiseFilterLeft, int16_t& noiseFilterRight, int32_t startL,
                int32_t stepL, int32_t startR, int32_t stepR, int32_t* mix) noexcept;
#endif

/** The filters from their states (kept as the block's last outputs) and
        the tail mix into mix, overwriting it, on the copies the engine takes. */
[[gnu::always_inline]] inline void tails (const int16_t (*noiseBlock)[32], int16_t& noiseFilterLeft,
                                          int16_t& noiseFilterRight, int32_t startL, int32_t stepL, int32_t startR,
                                          int32_t stepR, int32_t (*mix)[2]) noexcept
{
#if LUMO2_ENGINE_AVX2
    if (EngineMath::cpuHasAvx2())
        tailsAvx2 (noiseBlock, noiseFilterLeft, noiseFilterRight, startL, stepL, startR, stepR, &mix[0][0]);
    else
#endif
    {
        alignas (32) FilteredNoise noise;
        filterBandNoise (noiseBlock, noiseFilterLeft, noiseFilterRight, noise);
        noiseFilterLeft = (int16_t) noise[31][0];
        noiseFilterRight = (int16_t) noise[31][1];
        mixTails (noise, startL, stepL, startR, stepR, mix);
    }
}

/** tails() as plain scalar code. */
void tailsReference (const int16_t (*noiseBlock)[32], int16_t& noiseFilterLeft, int16_t& noiseFilterRight,
                     int32_t startL, int32_t stepL, int32_t startR, int32_t stepR, int32_t (*mix)[2]) noexcept;
} // namespace DrumTailKernels
