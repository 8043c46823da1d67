#include "audio/engine/NoiseGenerator.h"

#include "audio/engine/EngineMath.h"

#if defined(__SSE2__)
    #include <emmintrin.h>
#endif
#if LUMO2_ENGINE_AVX2
    #include <immintrin.h>
#endif

namespace
{
constexpr uint32_t a = 214913u, c = 2531011u;

#if defined(__SSE2__)
/** Rows from pairs of words, (int16) (word >> shift) each: the first of
        each pair into one row, the second into the other. */
template <int shift>
void splitPairs (const int32_t (*pairs)[2], int16_t* first, int16_t* second) noexcept
{
    for (int k = 0; k < 32; k += 4)
    {
        const __m128i x0 = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (pairs[k]));
        const __m128i x1 = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (pairs[k + 2]));
        const __m128i w = _mm_packs_epi32 (_mm_srai_epi32 (_mm_slli_epi32 (x0, 16 - shift), 16),
                                           _mm_srai_epi32 (_mm_slli_epi32 (x1, 16 - shift), 16));
        // (f0 s0 f1 s1 f2 s2 f3 s3) to (f0 f1 f2 f3 s0 s1 s2 s3)
        const __m128i h =
            _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (w, _MM_SHUFFLE (3, 1, 2, 0)), _MM_SHUFFLE (3, 1, 2, 0));
        const __m128i r = _mm_shuffle_epi32 (h, _MM_SHUFFLE (3, 1, 2, 0));
        _mm_storel_epi64 (reinterpret_cast<__m128i*> (first + k), r);
        _mm_storel_epi64 (reinterpret_cast<__m128i*> (second + k), _mm_srli_si128 (r, 8));
    }
}
#endif

#if LUMO2_ENGINE_AVX2
/** splitPairs eight pairs at a time. After the pack and the word
        shuffles the words hold (f01 s01 f45 s45 | f23 s23 f67 s67) in pairs. */
template <int shift>
__attribute__ ((target ("avx2"))) void splitPairsAvx2 (const int32_t (*pairs)[2], int16_t* first,
                                                       int16_t* second) noexcept
{
    const __m256i order = _mm256_setr_epi32 (0, 4, 2, 6, 1, 5, 3, 7);
    for (int k = 0; k < 32; k += 8)
    {
        const __m256i x0 = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (pairs[k]));
        const __m256i x1 = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (pairs[k + 4]));
        const __m256i w = _mm256_packs_epi32 (_mm256_srai_epi32 (_mm256_slli_epi32 (x0, 16 - shift), 16),
                                              _mm256_srai_epi32 (_mm256_slli_epi32 (x1, 16 - shift), 16));
        const __m256i h =
            _mm256_shufflehi_epi16 (_mm256_shufflelo_epi16 (w, _MM_SHUFFLE (3, 1, 2, 0)), _MM_SHUFFLE (3, 1, 2, 0));
        const __m256i r = _mm256_permutevar8x32_epi32 (h, order);
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (first + k), _mm256_castsi256_si128 (r));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (second + k), _mm256_extracti128_si256 (r, 1));
    }
}

/** The 64 generator steps after x as eight chains, each a jump of eight steps. */
__attribute__ ((target ("avx2"))) void stepsAvx2 (uint32_t x, int32_t* steps) noexcept
{
    uint32_t power[9] = { 1 }, offset[9] = { 0 };
    for (int j = 1; j <= 8; ++j)
    {
        power[j] = power[j - 1] * a;
        offset[j] = offset[j - 1] * a + c;
    }
    __m256i v =
        _mm256_add_epi32 (_mm256_mullo_epi32 (_mm256_set1_epi32 ((int32_t) x),
                                              _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (power + 1))),
                          _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (offset + 1)));
    const __m256i jump = _mm256_set1_epi32 ((int32_t) power[8]), jumpOffset = _mm256_set1_epi32 ((int32_t) offset[8]);
    for (int k = 0; k < 64; k += 8)
    {
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (steps + k), v);
        v = _mm256_add_epi32 (_mm256_mullo_epi32 (v, jump), jumpOffset);
    }
}
#endif
} // namespace

#if defined(__SSE2__)
namespace
{
/** splitPairs, eight pairs at a time where the caller runs AVX2 code. */
template <bool avx2, int shift>
[[gnu::always_inline]] inline void split (const int32_t (*pairs)[2], int16_t* first, int16_t* second) noexcept
{
    #if LUMO2_ENGINE_AVX2
    if constexpr (avx2)
    {
        splitPairsAvx2<shift> (pairs, first, second);
        return;
    }
    #endif
    splitPairs<shift> (pairs, first, second);
}

/** Rows 0 and 1 from the 64 generator steps, then both band filters side
        by side in one register and rows 2 and 3 from them. steps has a 33rd
        pair so that each step's pair can be read with its neighbour's, as
        one 16-byte operand of the shift. */
template <bool avx2>
[[gnu::always_inline]] inline void rowsFromSteps (const int32_t (*steps)[2], NoiseGenerator& n) noexcept
{
    n.noiseSeed = (uint32_t) steps[31][1];
    split<avx2, 16> (steps, n.noiseBlock[0], n.noiseBlock[1]);

    alignas (16) int32_t band[32][2];
    __m128i f = _mm_setr_epi32 (n.f1, n.f2, 0, 0), g = _mm_setr_epi32 (n.g1, n.g2, 0, 0);
    #pragma GCC unroll 32
    for (int k = 0; k < 32; ++k)
    {
        const __m128i x = _mm_srai_epi32 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (steps[k])), 2);
        f = _mm_add_epi32 (f, _mm_srai_epi32 (_mm_sub_epi32 (x, f), 6));
        const __m128i d = _mm_sub_epi32 (f, g);
        _mm_storel_epi64 (reinterpret_cast<__m128i*> (band[k]), d);
        g = _mm_add_epi32 (g, _mm_srai_epi32 (d, 3));
    }
    n.f1 = _mm_cvtsi128_si32 (f);
    n.f2 = _mm_cvtsi128_si32 (_mm_srli_si128 (f, 4));
    n.g1 = _mm_cvtsi128_si32 (g);
    n.g2 = _mm_cvtsi128_si32 (_mm_srli_si128 (g, 4));
    split<avx2, 11> (band, n.noiseBlock[2], n.noiseBlock[3]);
}

    #if LUMO2_ENGINE_AVX2
/** The whole block in AVX2 code: the steps as eight chains, the rest in
        three-operand instructions that also take the loads as operands. */
__attribute__ ((target ("avx2"))) void generateAvx2 (NoiseGenerator& n) noexcept
{
    alignas (32) int32_t steps[33][2];
    stepsAvx2 (n.noiseSeed, &steps[0][0]);
    steps[32][0] = steps[32][1] = 0;
    rowsFromSteps<true> (steps, n);
}
    #endif
} // namespace
#endif

void NoiseGenerator::generate() noexcept
{
#if defined(__SSE2__)
    #if LUMO2_ENGINE_AVX2
    if (EngineMath::cpuHasAvx2())
    {
        generateAvx2 (*this);
        return;
    }
    #endif
    // The 64 generator steps as four interleaved chains (each a jump of four
    // steps, a^4 x + (a^3 + a^2 + a + 1) c), so that no step waits on the one
    // before.
    constexpr uint32_t a2 = a * a, a3 = a2 * a, a4 = a3 * a;
    constexpr uint32_t c2 = a * c + c, c3 = a * c2 + c, c4 = a * c3 + c;
    alignas (32) int32_t steps[33][2];
    uint32_t x0 = noiseSeed * a + c, x1 = noiseSeed * a2 + c2, x2 = noiseSeed * a3 + c3, x3 = noiseSeed * a4 + c4;
    for (int k = 0; k < 32; k += 2)
    {
        steps[k][0] = (int32_t) x0;
        steps[k][1] = (int32_t) x1;
        steps[k + 1][0] = (int32_t) x2;
        steps[k + 1][1] = (int32_t) x3;
        x0 = x0 * a4 + c4;
        x1 = x1 * a4 + c4;
        x2 = x2 * a4 + c4;
        x3 = x3 * a4 + c4;
    }
    steps[32][0] = steps[32][1] = 0;
    rowsFromSteps<false> (steps, *this);
#else
    generateReference();
#endif
}

void NoiseGenerator::generateReference() noexcept
{
    // Two steps of the generator at once (a^2 x + a c + c), so that the
    // second value does not wait for the first.
    constexpr uint32_t a2 = a * a, c2 = a * c + c;
    uint32_t x = noiseSeed;
    for (int k = 0; k < 32; ++k)
    {
        const uint32_t x1 = x * a + c;
        noiseBlock[0][k] = (int16_t) (uint16_t) (x1 >> 16);
        const uint32_t x2 = x * a2 + c2;
        noiseBlock[1][k] = (int16_t) (uint16_t) (x2 >> 16);
        x = x2;
        f1 += (((int32_t) x1 >> 2) - f1) >> 6;
        noiseBlock[2][k] = (int16_t) (uint16_t) ((f1 - g1) >> 11);
        g1 += (f1 - g1) >> 3;
        f2 += (((int32_t) x2 >> 2) - f2) >> 6;
        noiseBlock[3][k] = (int16_t) (uint16_t) ((f2 - g2) >> 11);
        g2 += (f2 - g2) >> 3;
    }
    noiseSeed = x;
}
