#include "audio/engine/ResonantFilter.h"

#include "audio/engine/EngineMath.h"

#include <cstring>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif
#if LUMO2_ENGINE_AVX2
 #include <immintrin.h>
#endif

int16_t ResonantFilter::cutoffCoefficient (float c) noexcept
{
    return (int16_t) ((int32_t) (32755.0f * c * c * c) + 8);
}

int16_t ResonantFilter::resonanceCoefficient (float r) noexcept
{
    float q = r * 12750.0f;
    q = q < -20000.0f ? -20000.0f : (q > 12600.0f ? 12600.0f : q);
    return (int16_t) ((int32_t) q + 20000);
}

template <bool highPass, bool add>
void ResonantFilter::run (const int16_t* in, int16_t* out) noexcept
{
    using EngineMath::m32;
    const int32_t gStep = (newCutoff - oldCutoff) * 2048;
    const int32_t kStep = (newResonance - oldResonance) * 2048;
    int32_t G = oldCutoff * 65536;
    // 2^33 - G: 2t - m32 (G, t) is (Gn x t + 2^31 - 1) >> 32, one product
    // (|t| < 2^30 and Gn < 2^34 keep it within 64 bits).
    int64_t Gn = (1LL << 33) - G;
    int32_t K = oldResonance * 65536;
    int32_t zs = z, ws = w, ys = y;
    // The filter writes its block into a buffer of its own before it meets
    // the output, so its loop only ever loads the input.
    int16_t result[32];
    for (int k = 0; k < 32; ++k)
    {
        G += gStep;
        Gn -= gStep;
        K += kStep;
        const int32_t g = G >> 16;
        const int32_t x = EngineMath::clampValue<int32_t> (in[k] - (zs >> 15), -32768, 32767);
        int32_t core;
        if constexpr (highPass)
        {
            core = x * 17408 - m32 (x * 32768, K);
        }
        else
        {
            zs = EngineMath::wrapAdd (zs, g * x);
            core = (zs >> 1) + (zs >> 5) - m32 (zs, K);
        }
        const int32_t t = m32 (ys, K);
        int64_t f = ((Gn * t + 0x7FFFFFFFLL) >> 32) - m32 (ws, K);
        f = EngineMath::clampValue<int64_t> (f, -(1LL << 27), (1LL << 27) - 1);
        ws = EngineMath::wrapMul (2, t);
        // |core| stays below 1.15 x 2^30 and |2f| below 2^28: the sum fits in 32 bits.
        ys = core + 2 * (int32_t) f;
        int32_t o;
        if constexpr (highPass)
        {
            const int32_t p = (int32_t) (((int64_t) g * ys) >> 16);
            o = p >= (1 << 26) ? 32767 : (p >> 11 < -32768 ? -32768 : p >> 11);
            zs = EngineMath::wrapAdd (zs, g * x);
        }
        else
        {
            o = EngineMath::clampValue<int32_t> (ys >> 15, -32768, 32767);
        }
        result[k] = (int16_t) o;
    }
    if constexpr (add)
        EngineMath::addSaturated32 (out, result);
    else
        std::memcpy (out, result, sizeof (result));
    z = zs;
    w = ws;
    y = ys;
    oldCutoff = newCutoff;
    oldResonance = newResonance;
}

#if defined(__SSE2__)
namespace
{
    /** (a x b + 2^31) >> 32 in each of four signed lanes, from the unsigned
        products less the sign corrections; bShifted is b >> 32 per 64-bit
        lane and bSign b's sign mask, shared by every product with b. The
        results lie within 32 bits (|a x b| < 2^62 here). */
    inline __m128i m32x4 (__m128i a, __m128i b, __m128i bShifted, __m128i bSign) noexcept
    {
        const __m128i round = _mm_set1_epi64x (1LL << 31);
        const __m128i even = _mm_add_epi64 (_mm_mul_epu32 (a, b), round);
        const __m128i odd = _mm_add_epi64 (_mm_mul_epu32 (_mm_srli_epi64 (a, 32), bShifted), round);
        const __m128i high = _mm_unpacklo_epi32 (_mm_shuffle_epi32 (even, _MM_SHUFFLE (3, 1, 3, 1)),
                                                 _mm_shuffle_epi32 (odd, _MM_SHUFFLE (3, 1, 3, 1)));
        const __m128i fix = _mm_add_epi32 (_mm_and_si128 (_mm_srai_epi32 (a, 31), b), _mm_and_si128 (bSign, a));
        return _mm_sub_epi32 (high, fix);
    }

    inline __m128i m32x4 (__m128i a, __m128i b) noexcept
    {
        return m32x4 (a, b, _mm_srli_epi64 (b, 32), _mm_srai_epi32 (b, 31));
    }

    inline __m128i clampx4 (__m128i x, __m128i lo, __m128i hi) noexcept
    {
        const __m128i above = _mm_cmpgt_epi32 (x, hi);
        x = _mm_or_si128 (_mm_and_si128 (above, hi), _mm_andnot_si128 (above, x));
        const __m128i below = _mm_cmpgt_epi32 (lo, x);
        return _mm_or_si128 (_mm_and_si128 (below, lo), _mm_andnot_si128 (below, x));
    }

    /** Four low-pass filters, lane by lane the loop of run<false, false>:
        the bounds that keep its sums within 32 bits keep every lane there. */
    void lowPassFour (ResonantFilter* const* f, const int16_t* const* in, int16_t* const* out) noexcept
    {
        constexpr int count = 4;
        alignas (16) int32_t lanes[7][4];
        for (int i = 0; i < count; ++i)
        {
            lanes[0][i] = f[i]->oldCutoff * 65536;
            lanes[1][i] = (f[i]->newCutoff - f[i]->oldCutoff) * 2048;
            lanes[2][i] = f[i]->oldResonance * 65536;
            lanes[3][i] = (f[i]->newResonance - f[i]->oldResonance) * 2048;
            lanes[4][i] = f[i]->z;
            lanes[5][i] = f[i]->w;
            lanes[6][i] = f[i]->y;
        }
        auto load = [&lanes] (int row) { return _mm_load_si128 (reinterpret_cast<const __m128i*> (lanes[row])); };
        __m128i G = load (0), K = load (2), z = load (4), w = load (5), y = load (6);
        const __m128i gStep = load (1), kStep = load (3);
        const __m128i lowWord = _mm_set1_epi32 (0xFFFF);
        const __m128i fLo = _mm_set1_epi32 (-(1 << 27)), fHi = _mm_set1_epi32 ((1 << 27) - 1);

        alignas (16) int16_t input[32][4];
        for (int i = 0; i < count; ++i)
            for (int k = 0; k < 32; ++k)
                input[k][i] = in[i][k];
        alignas (16) int16_t result[32][4];

        for (int k = 0; k < 32; ++k)
        {
            G = _mm_add_epi32 (G, gStep);
            K = _mm_add_epi32 (K, kStep);
            const __m128i kShifted = _mm_srli_epi64 (K, 32), kSign = _mm_srai_epi32 (K, 31);
            const __m128i g = _mm_srai_epi32 (G, 16);
            // x = clamp16 (in - (z >> 15)), then zero-extended words so that
            // one multiply-add forms g x in each lane.
            const __m128i in16 = _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (input[k]));
            const __m128i in32 = _mm_srai_epi32 (_mm_unpacklo_epi16 (in16, in16), 16);
            const __m128i x16 = _mm_packs_epi32 (_mm_sub_epi32 (in32, _mm_srai_epi32 (z, 15)), _mm_setzero_si128());
            const __m128i x = _mm_and_si128 (_mm_unpacklo_epi16 (x16, x16), lowWord);
            z = _mm_add_epi32 (z, _mm_madd_epi16 (x, g));
            const __m128i core = _mm_sub_epi32 (_mm_add_epi32 (_mm_srai_epi32 (z, 1), _mm_srai_epi32 (z, 5)),
                                                m32x4 (z, K, kShifted, kSign));
            const __m128i t = m32x4 (y, K, kShifted, kSign);
            // |2t - m32 (G, t)| < 1.41 x 2^30 and |m32 (w, K)| < 0.71 x 2^30: the difference fits.
            const __m128i f = clampx4 (_mm_sub_epi32 (_mm_sub_epi32 (_mm_add_epi32 (t, t), m32x4 (G, t)),
                                                      m32x4 (w, K, kShifted, kSign)),
                                       fLo, fHi);
            w = _mm_add_epi32 (t, t);
            y = _mm_add_epi32 (core, _mm_add_epi32 (f, f));
            const __m128i o = _mm_packs_epi32 (_mm_srai_epi32 (y, 15), _mm_setzero_si128());
            _mm_storel_epi64 (reinterpret_cast<__m128i*> (result[k]), o);
        }

        _mm_store_si128 (reinterpret_cast<__m128i*> (lanes[4]), z);
        _mm_store_si128 (reinterpret_cast<__m128i*> (lanes[5]), w);
        _mm_store_si128 (reinterpret_cast<__m128i*> (lanes[6]), y);
        for (int i = 0; i < count; ++i)
        {
            for (int k = 0; k < 32; ++k)
                out[i][k] = result[k][i];
            f[i]->z = lanes[4][i];
            f[i]->w = lanes[5][i];
            f[i]->y = lanes[6][i];
            f[i]->oldCutoff = f[i]->newCutoff;
            f[i]->oldResonance = f[i]->newResonance;
        }
    }
}
#endif

#if LUMO2_ENGINE_AVX2
namespace
{
    #define LUMO2_AVX2 __attribute__ ((target ("avx2"), always_inline)) inline

    /** (a x b + 2^31) >> 32 per lane: the even lanes' products shifted down
        beside the odd lanes' products, whose top halves are in place; bOdd
        is b >> 32 per 64-bit lane. */
    LUMO2_AVX2 __m256i m32x8 (__m256i a, __m256i b, __m256i bOdd) noexcept
    {
        const __m256i round = _mm256_set1_epi64x (1LL << 31);
        const __m256i even = _mm256_add_epi64 (_mm256_mul_epi32 (a, b), round);
        const __m256i odd = _mm256_add_epi64 (_mm256_mul_epi32 (_mm256_srli_epi64 (a, 32), bOdd), round);
        return _mm256_blend_epi32 (_mm256_srli_epi64 (even, 32), odd, 0xAA);
    }

    LUMO2_AVX2 __m256i loadLanes (const int32_t* row) noexcept
    {
        return _mm256_load_si256 (reinterpret_cast<const __m256i*> (row));
    }

    LUMO2_AVX2 __m256i clampx8 (__m256i x, __m256i lo, __m256i hi) noexcept
    {
        return _mm256_min_epi32 (_mm256_max_epi32 (x, lo), hi);
    }

    #undef LUMO2_AVX2

    /** The same as lowPassFour, eight lanes at a time with AVX2's signed
        products and 32-bit minimum and maximum. */
    __attribute__ ((target ("avx2"))) void lowPassEight (ResonantFilter* const* f, const int16_t* const* in,
                                                         int16_t* const* out) noexcept
    {
        constexpr int count = 8;
        alignas (32) int32_t lanes[7][8];
        for (int i = 0; i < count; ++i)
        {
            lanes[0][i] = f[i]->oldCutoff * 65536;
            lanes[1][i] = (f[i]->newCutoff - f[i]->oldCutoff) * 2048;
            lanes[2][i] = f[i]->oldResonance * 65536;
            lanes[3][i] = (f[i]->newResonance - f[i]->oldResonance) * 2048;
            lanes[4][i] = f[i]->z;
            lanes[5][i] = f[i]->w;
            lanes[6][i] = f[i]->y;
        }
        __m256i G = loadLanes (lanes[0]), K = loadLanes (lanes[2]), z = loadLanes (lanes[4]), w = loadLanes (lanes[5]),
                y = loadLanes (lanes[6]);
        const __m256i gStep = loadLanes (lanes[1]), kStep = loadLanes (lanes[3]);
        const __m256i lowWord = _mm256_set1_epi32 (0xFFFF);
        const __m256i xLo = _mm256_set1_epi32 (-32768), xHi = _mm256_set1_epi32 (32767);
        const __m256i fLo = _mm256_set1_epi32 (-(1 << 27)), fHi = _mm256_set1_epi32 ((1 << 27) - 1);

        alignas (16) int16_t input[32][8];
        for (int i = 0; i < count; ++i)
            for (int k = 0; k < 32; ++k)
                input[k][i] = in[i][k];
        alignas (32) int32_t result[32][8];

        for (int k = 0; k < 32; ++k)
        {
            G = _mm256_add_epi32 (G, gStep);
            K = _mm256_add_epi32 (K, kStep);
            const __m256i kOdd = _mm256_srli_epi64 (K, 32);
            const __m256i g = _mm256_srai_epi32 (G, 16);
            const __m256i in32 = _mm256_cvtepi16_epi32 (_mm_load_si128 (reinterpret_cast<const __m128i*> (input[k])));
            const __m256i x = clampx8 (_mm256_sub_epi32 (in32, _mm256_srai_epi32 (z, 15)), xLo, xHi);
            z = _mm256_add_epi32 (z, _mm256_madd_epi16 (_mm256_and_si256 (x, lowWord), g));
            const __m256i core = _mm256_sub_epi32 (_mm256_add_epi32 (_mm256_srai_epi32 (z, 1), _mm256_srai_epi32 (z, 5)),
                                                   m32x8 (z, K, kOdd));
            const __m256i t = m32x8 (y, K, kOdd);
            const __m256i d = _mm256_sub_epi32 (_mm256_sub_epi32 (_mm256_add_epi32 (t, t), m32x8 (G, t, _mm256_srli_epi64 (t, 32))),
                                                m32x8 (w, K, kOdd));
            const __m256i fc = clampx8 (d, fLo, fHi);
            w = _mm256_add_epi32 (t, t);
            y = _mm256_add_epi32 (core, _mm256_add_epi32 (fc, fc));
            const __m256i o = clampx8 (_mm256_srai_epi32 (y, 15), xLo, xHi);
            _mm256_store_si256 (reinterpret_cast<__m256i*> (result[k]), o);
        }

        _mm256_store_si256 (reinterpret_cast<__m256i*> (lanes[4]), z);
        _mm256_store_si256 (reinterpret_cast<__m256i*> (lanes[5]), w);
        _mm256_store_si256 (reinterpret_cast<__m256i*> (lanes[6]), y);
        for (int i = 0; i < count; ++i)
        {
            for (int k = 0; k < 32; ++k)
                out[i][k] = (int16_t) result[k][i];
            f[i]->z = lanes[4][i];
            f[i]->w = lanes[5][i];
            f[i]->y = lanes[6][i];
            f[i]->oldCutoff = f[i]->newCutoff;
            f[i]->oldResonance = f[i]->newResonance;
        }
    }
}
#endif

void ResonantFilter::processLowPassBatch (ResonantFilter* const* filters, const int16_t* const* in, int16_t (*out)[32],
                                          int count) noexcept
{
    int done = 0;
#if defined(__SSE2__)
    // Groups of the lane width; a short group is made up with spare filters
    // on silence, whose results are dropped.
    const int width = LUMO2_ENGINE_AVX2 && EngineMath::cpuHasAvx2() ? 8 : 4;
    static const int16_t silence[32] = {};
    while (count - done >= 2)
    {
        ResonantFilter spare[8];
        int16_t dropped[8][32];
        ResonantFilter* f[8];
        const int16_t* x[8];
        int16_t* o[8];
        for (int i = 0; i < width; ++i)
        {
            const bool used = done + i < count;
            f[i] = used ? filters[done + i] : &spare[i];
            x[i] = used ? in[done + i] : silence;
            o[i] = used ? out[done + i] : dropped[i];
        }
 #if LUMO2_ENGINE_AVX2
        if (width == 8)
            lowPassEight (f, x, o);
        else
 #endif
            lowPassFour (f, x, o);
        done = done + width < count ? done + width : count;
    }
#endif
    for (; done < count; ++done)
        filters[done]->process (in[done], out[done]);
}

template void ResonantFilter::run<false, false> (const int16_t*, int16_t*) noexcept;
template void ResonantFilter::run<true, false> (const int16_t*, int16_t*) noexcept;
template void ResonantFilter::run<false, true> (const int16_t*, int16_t*) noexcept;
template void ResonantFilter::run<true, true> (const int16_t*, int16_t*) noexcept;
