#include "audio/engine/ResonantFilter.h"

#include "audio/engine/EngineMath.h"

#include <cstring>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif
#if LUMO2_ENGINE_AVX2
 #include <immintrin.h>
#endif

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

    /** An 8 x 8 transpose of 16-bit words (the usual unpack ladder). */
    inline void transpose8x8 (const __m128i (&r)[8], __m128i (&c)[8]) noexcept
    {
        const __m128i t0 = _mm_unpacklo_epi16 (r[0], r[1]), t1 = _mm_unpackhi_epi16 (r[0], r[1]);
        const __m128i t2 = _mm_unpacklo_epi16 (r[2], r[3]), t3 = _mm_unpackhi_epi16 (r[2], r[3]);
        const __m128i t4 = _mm_unpacklo_epi16 (r[4], r[5]), t5 = _mm_unpackhi_epi16 (r[4], r[5]);
        const __m128i t6 = _mm_unpacklo_epi16 (r[6], r[7]), t7 = _mm_unpackhi_epi16 (r[6], r[7]);
        const __m128i u0 = _mm_unpacklo_epi32 (t0, t2), u1 = _mm_unpackhi_epi32 (t0, t2);
        const __m128i u2 = _mm_unpacklo_epi32 (t1, t3), u3 = _mm_unpackhi_epi32 (t1, t3);
        const __m128i u4 = _mm_unpacklo_epi32 (t4, t6), u5 = _mm_unpackhi_epi32 (t4, t6);
        const __m128i u6 = _mm_unpacklo_epi32 (t5, t7), u7 = _mm_unpackhi_epi32 (t5, t7);
        c[0] = _mm_unpacklo_epi64 (u0, u4);
        c[1] = _mm_unpackhi_epi64 (u0, u4);
        c[2] = _mm_unpacklo_epi64 (u1, u5);
        c[3] = _mm_unpackhi_epi64 (u1, u5);
        c[4] = _mm_unpacklo_epi64 (u2, u6);
        c[5] = _mm_unpackhi_epi64 (u2, u6);
        c[6] = _mm_unpacklo_epi64 (u3, u7);
        c[7] = _mm_unpackhi_epi64 (u3, u7);
    }

    /** Eight blocks of 32 samples as 32 rows of eight lanes, and back. */
    void blocksToLanes (const int16_t* const* blocks, int16_t (*lanes)[8]) noexcept
    {
        for (int c = 0; c < 32; c += 8)
        {
            __m128i r[8], t[8];
            for (int i = 0; i < 8; ++i)
                r[i] = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (blocks[i] + c));
            transpose8x8 (r, t);
            for (int k = 0; k < 8; ++k)
                _mm_store_si128 (reinterpret_cast<__m128i*> (lanes[c + k]), t[k]);
        }
    }

    void lanesToBlocks (const int16_t (*lanes)[8], int16_t* const* blocks) noexcept
    {
        for (int c = 0; c < 32; c += 8)
        {
            __m128i r[8], t[8];
            for (int k = 0; k < 8; ++k)
                r[k] = _mm_load_si128 (reinterpret_cast<const __m128i*> (lanes[c + k]));
            transpose8x8 (r, t);
            for (int i = 0; i < 8; ++i)
                _mm_storeu_si128 (reinterpret_cast<__m128i*> (blocks[i] + c), t[i]);
        }
    }

    /** The coefficients, states and blocks of a group of filters, one per lane. */
    template <int lanes>
    struct LowPassLanes
    {
        alignas (32) int32_t G[lanes], gStep[lanes], K[lanes], kStep[lanes], z[lanes], w[lanes], y[lanes];
        alignas (32) int16_t input[32][8];
        alignas (32) int16_t result[32][8];

        void load (ResonantFilter* const* f, const int16_t* const* in) noexcept
        {
            for (int i = 0; i < lanes; ++i)
            {
                G[i] = f[i]->oldCutoff * 65536;
                gStep[i] = (f[i]->newCutoff - f[i]->oldCutoff) * 2048;
                K[i] = f[i]->oldResonance * 65536;
                kStep[i] = (f[i]->newResonance - f[i]->oldResonance) * 2048;
                z[i] = f[i]->z;
                w[i] = f[i]->w;
                y[i] = f[i]->y;
            }
            const int16_t* blocks[8];
            for (int i = 0; i < 8; ++i)
                blocks[i] = in[i % lanes];
            blocksToLanes (blocks, input);
        }

        void store (ResonantFilter* const* f, int16_t* const* out) const noexcept
        {
            int16_t dropped[4][32];
            int16_t* blocks[8];
            for (int i = 0; i < 8; ++i)
                blocks[i] = i < lanes ? out[i] : dropped[i - lanes];
            lanesToBlocks (result, blocks);
            for (int i = 0; i < lanes; ++i)
            {
                f[i]->z = z[i];
                f[i]->w = w[i];
                f[i]->y = y[i];
                f[i]->oldCutoff = f[i]->newCutoff;
                f[i]->oldResonance = f[i]->newResonance;
            }
        }
    };

    /** Groups of four low-pass filters, lane by lane the loop of
        run<false, false>: the bounds that keep its sums within 32 bits keep
        every lane there. The groups share the loop, so their chains overlap. */
    template <int groups>
    void lowPassFour (LowPassLanes<4>* l) noexcept
    {
        struct State
        {
            __m128i G, K, z, w, y, gStep, kStep;
        } s[groups];
        auto load = [] (const int32_t* p) { return _mm_load_si128 (reinterpret_cast<const __m128i*> (p)); };
        for (int j = 0; j < groups; ++j)
            s[j] = { load (l[j].G), load (l[j].K), load (l[j].z), load (l[j].w), load (l[j].y), load (l[j].gStep), load (l[j].kStep) };
        const __m128i lowWord = _mm_set1_epi32 (0xFFFF);
        const __m128i fLo = _mm_set1_epi32 (-(1 << 27)), fHi = _mm_set1_epi32 ((1 << 27) - 1);
        for (int k = 0; k < 32; ++k)
        {
            for (int j = 0; j < groups; ++j)
            {
                State& v = s[j];
                v.G = _mm_add_epi32 (v.G, v.gStep);
                v.K = _mm_add_epi32 (v.K, v.kStep);
                const __m128i kShifted = _mm_srli_epi64 (v.K, 32), kSign = _mm_srai_epi32 (v.K, 31);
                const __m128i g = _mm_srai_epi32 (v.G, 16);
                // x = clamp16 (in - (z >> 15)), then zero-extended words so that
                // one multiply-add forms g x in each lane.
                const __m128i in16 = _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (l[j].input[k]));   // lanes 0..3
                const __m128i in32 = _mm_srai_epi32 (_mm_unpacklo_epi16 (in16, in16), 16);
                const __m128i x16 = _mm_packs_epi32 (_mm_sub_epi32 (in32, _mm_srai_epi32 (v.z, 15)), _mm_setzero_si128());
                const __m128i x = _mm_and_si128 (_mm_unpacklo_epi16 (x16, x16), lowWord);
                v.z = _mm_add_epi32 (v.z, _mm_madd_epi16 (x, g));
                const __m128i core = _mm_sub_epi32 (_mm_add_epi32 (_mm_srai_epi32 (v.z, 1), _mm_srai_epi32 (v.z, 5)),
                                                    m32x4 (v.z, v.K, kShifted, kSign));
                const __m128i t = m32x4 (v.y, v.K, kShifted, kSign);
                // |2t - m32 (G, t)| < 1.41 x 2^30 and |m32 (w, K)| < 0.71 x 2^30: the difference fits.
                const __m128i f = clampx4 (_mm_sub_epi32 (_mm_sub_epi32 (_mm_add_epi32 (t, t), m32x4 (v.G, t)),
                                                          m32x4 (v.w, v.K, kShifted, kSign)),
                                           fLo, fHi);
                v.w = _mm_add_epi32 (t, t);
                v.y = _mm_add_epi32 (core, _mm_add_epi32 (f, f));
                const __m128i o = _mm_packs_epi32 (_mm_srai_epi32 (v.y, 15), _mm_setzero_si128());
                _mm_store_si128 (reinterpret_cast<__m128i*> (l[j].result[k]), o);   // lanes 4..7 zero
            }
        }
        for (int j = 0; j < groups; ++j)
        {
            _mm_store_si128 (reinterpret_cast<__m128i*> (l[j].z), s[j].z);
            _mm_store_si128 (reinterpret_cast<__m128i*> (l[j].w), s[j].w);
            _mm_store_si128 (reinterpret_cast<__m128i*> (l[j].y), s[j].y);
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

    LUMO2_AVX2 __m256i clampx8 (__m256i x, __m256i lo, __m256i hi) noexcept
    {
        return _mm256_min_epi32 (_mm256_max_epi32 (x, lo), hi);
    }

    /** m32x8 on four lanes. */
    LUMO2_AVX2 __m128i m32x4s (__m128i a, __m128i b, __m128i bOdd) noexcept
    {
        const __m128i round = _mm_set1_epi64x (1LL << 31);
        const __m128i even = _mm_add_epi64 (_mm_mul_epi32 (a, b), round);
        const __m128i odd = _mm_add_epi64 (_mm_mul_epi32 (_mm_srli_epi64 (a, 32), bOdd), round);
        return _mm_blend_epi32 (_mm_srli_epi64 (even, 32), odd, 0xA);
    }

    struct LaneState8
    {
        __m256i G, K, z, w, y, gStep, kStep;
    };

    struct LaneState4
    {
        __m128i G, K, z, w, y, gStep, kStep;
    };

    template <int lanes, typename State>
    LUMO2_AVX2 void loadState (State& s, const LowPassLanes<lanes>& l) noexcept
    {
        static_assert (sizeof (s.G) == lanes * sizeof (int32_t));
        std::memcpy (&s.G, l.G, sizeof (s.G));
        std::memcpy (&s.K, l.K, sizeof (s.K));
        std::memcpy (&s.z, l.z, sizeof (s.z));
        std::memcpy (&s.w, l.w, sizeof (s.w));
        std::memcpy (&s.y, l.y, sizeof (s.y));
        std::memcpy (&s.gStep, l.gStep, sizeof (s.gStep));
        std::memcpy (&s.kStep, l.kStep, sizeof (s.kStep));
    }

    template <int lanes, typename State>
    LUMO2_AVX2 void storeState (const State& s, LowPassLanes<lanes>& l) noexcept
    {
        std::memcpy (l.z, &s.z, sizeof (s.z));
        std::memcpy (l.w, &s.w, sizeof (s.w));
        std::memcpy (l.y, &s.y, sizeof (s.y));
    }

    /** One sample of lowPassFour's loop on eight lanes, with AVX2's signed
        products and 32-bit minimum and maximum. */
    LUMO2_AVX2 void stepEight (LaneState8& v, const int16_t* in, int16_t* out) noexcept
    {
        const __m256i lowWord = _mm256_set1_epi32 (0xFFFF);
        const __m256i xLo = _mm256_set1_epi32 (-32768), xHi = _mm256_set1_epi32 (32767);
        const __m256i fLo = _mm256_set1_epi32 (-(1 << 27)), fHi = _mm256_set1_epi32 ((1 << 27) - 1);
        v.G = _mm256_add_epi32 (v.G, v.gStep);
        v.K = _mm256_add_epi32 (v.K, v.kStep);
        const __m256i kOdd = _mm256_srli_epi64 (v.K, 32);
        const __m256i g = _mm256_srai_epi32 (v.G, 16);
        const __m256i in32 = _mm256_cvtepi16_epi32 (_mm_load_si128 (reinterpret_cast<const __m128i*> (in)));
        const __m256i x = clampx8 (_mm256_sub_epi32 (in32, _mm256_srai_epi32 (v.z, 15)), xLo, xHi);
        v.z = _mm256_add_epi32 (v.z, _mm256_madd_epi16 (_mm256_and_si256 (x, lowWord), g));
        const __m256i core = _mm256_sub_epi32 (_mm256_add_epi32 (_mm256_srai_epi32 (v.z, 1), _mm256_srai_epi32 (v.z, 5)),
                                               m32x8 (v.z, v.K, kOdd));
        const __m256i t = m32x8 (v.y, v.K, kOdd);
        const __m256i d = _mm256_sub_epi32 (_mm256_sub_epi32 (_mm256_add_epi32 (t, t), m32x8 (v.G, t, _mm256_srli_epi64 (t, 32))),
                                            m32x8 (v.w, v.K, kOdd));
        const __m256i f = clampx8 (d, fLo, fHi);
        v.w = _mm256_add_epi32 (t, t);
        v.y = _mm256_add_epi32 (core, _mm256_add_epi32 (f, f));
        // Within 16 bits already: packing two copies and taking quarters 0 and 2 keeps lane order.
        const __m256i o = clampx8 (_mm256_srai_epi32 (v.y, 15), xLo, xHi);
        _mm_store_si128 (reinterpret_cast<__m128i*> (out), _mm256_castsi256_si128 (_mm256_permute4x64_epi64 (_mm256_packs_epi32 (o, o), 0x08)));
    }

    /** stepEight on four lanes (lanes 4..7 of the row written zero). */
    LUMO2_AVX2 void stepFour (LaneState4& v, const int16_t* in, int16_t* out) noexcept
    {
        const __m128i lowWord = _mm_set1_epi32 (0xFFFF);
        const __m128i xLo = _mm_set1_epi32 (-32768), xHi = _mm_set1_epi32 (32767);
        const __m128i fLo = _mm_set1_epi32 (-(1 << 27)), fHi = _mm_set1_epi32 ((1 << 27) - 1);
        v.G = _mm_add_epi32 (v.G, v.gStep);
        v.K = _mm_add_epi32 (v.K, v.kStep);
        const __m128i kOdd = _mm_srli_epi64 (v.K, 32);
        const __m128i g = _mm_srai_epi32 (v.G, 16);
        const __m128i in32 = _mm_cvtepi16_epi32 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (in)));
        const __m128i x = _mm_min_epi32 (_mm_max_epi32 (_mm_sub_epi32 (in32, _mm_srai_epi32 (v.z, 15)), xLo), xHi);
        v.z = _mm_add_epi32 (v.z, _mm_madd_epi16 (_mm_and_si128 (x, lowWord), g));
        const __m128i core = _mm_sub_epi32 (_mm_add_epi32 (_mm_srai_epi32 (v.z, 1), _mm_srai_epi32 (v.z, 5)),
                                            m32x4s (v.z, v.K, kOdd));
        const __m128i t = m32x4s (v.y, v.K, kOdd);
        const __m128i d = _mm_sub_epi32 (_mm_sub_epi32 (_mm_add_epi32 (t, t), m32x4s (v.G, t, _mm_srli_epi64 (t, 32))),
                                         m32x4s (v.w, v.K, kOdd));
        const __m128i f = _mm_min_epi32 (_mm_max_epi32 (d, fLo), fHi);
        v.w = _mm_add_epi32 (t, t);
        v.y = _mm_add_epi32 (core, _mm_add_epi32 (f, f));
        _mm_store_si128 (reinterpret_cast<__m128i*> (out), _mm_packs_epi32 (_mm_srai_epi32 (v.y, 15), _mm_setzero_si128()));
    }

    #undef LUMO2_AVX2

    /** Groups of eight lanes and at most one group of four, their chains
        overlapping in one loop: a group of four spares four lanes' work where
        the filters do not fill a group of eight. */
    template <int eights, int fours>
    __attribute__ ((target ("avx2"))) void lowPassWide (LowPassLanes<8>* l8, LowPassLanes<4>* l4) noexcept
    {
        LaneState8 s8[eights > 0 ? eights : 1];
        LaneState4 s4[fours > 0 ? fours : 1];
        for (int j = 0; j < eights; ++j)
            loadState (s8[j], l8[j]);
        for (int j = 0; j < fours; ++j)
            loadState (s4[j], l4[j]);
        for (int k = 0; k < 32; ++k)
        {
            for (int j = 0; j < eights; ++j)
                stepEight (s8[j], l8[j].input[k], l8[j].result[k]);
            for (int j = 0; j < fours; ++j)
                stepFour (s4[j], l4[j].input[k], l4[j].result[k]);
        }
        for (int j = 0; j < eights; ++j)
            storeState (s8[j], l8[j]);
        for (int j = 0; j < fours; ++j)
            storeState (s4[j], l4[j]);
    }

    /** Up to sixteen filters: 2 to 4 in a group of four, 5 to 8 in one of
        eight, 9 to 12 in one of each, 13 to 16 in two of eight; a short group
        is made up with spare filters on silence whose results are dropped. */
    int runWide (ResonantFilter* const* filters, const int16_t* const* in, int16_t (*out)[32], int count) noexcept
    {
        static const int16_t silence[32] = {};
        const int n = count < 16 ? count : 16;
        const int eights = n > 12 ? 2 : (n > 4 ? 1 : 0);
        const int fours = (n > 8 && n <= 12) || n <= 4 ? 1 : 0;
        ResonantFilter spare[16];
        int16_t dropped[16][32];
        ResonantFilter* f[16];
        const int16_t* x[16];
        int16_t* o[16];
        for (int i = 0; i < 8 * eights + 4 * fours; ++i)
        {
            f[i] = i < n ? filters[i] : &spare[i];
            x[i] = i < n ? in[i] : silence;
            o[i] = i < n ? out[i] : dropped[i];
        }
        LowPassLanes<8> l8[2];
        LowPassLanes<4> l4[1];
        for (int j = 0; j < eights; ++j)
            l8[j].load (f + 8 * j, x + 8 * j);
        const int q = 8 * eights;
        if (fours != 0)
            l4[0].load (f + q, x + q);
        if (eights == 2)
            lowPassWide<2, 0> (l8, l4);
        else if (eights == 1)
            fours != 0 ? lowPassWide<1, 1> (l8, l4) : lowPassWide<1, 0> (l8, l4);
        else
            lowPassWide<0, 1> (l8, l4);
        for (int j = 0; j < eights; ++j)
            l8[j].store (f + 8 * j, o + 8 * j);
        if (fours != 0)
            l4[0].store (f + q, o + q);
        return n;
    }
}
#endif

#if defined(__SSE2__)
namespace
{
    /** Up to two groups of `lanes` filters at once, a short group made up
        with spare filters on silence whose results are dropped. */
    template <int lanes, typename Run1, typename Run2>
    int runGroups (ResonantFilter* const* filters, const int16_t* const* in, int16_t (*out)[32], int count,
                   Run1 runOne, Run2 runTwo) noexcept
    {
        static const int16_t silence[32] = {};
        const int n = count < 2 * lanes ? count : 2 * lanes;
        const int groups = n > lanes ? 2 : 1;
        ResonantFilter spare[2 * lanes];
        int16_t dropped[2 * lanes][32];
        ResonantFilter* f[2 * lanes];
        const int16_t* x[2 * lanes];
        int16_t* o[2 * lanes];
        for (int i = 0; i < groups * lanes; ++i)
        {
            f[i] = i < n ? filters[i] : &spare[i];
            x[i] = i < n ? in[i] : silence;
            o[i] = i < n ? out[i] : dropped[i];
        }
        LowPassLanes<lanes> l[2];
        for (int j = 0; j < groups; ++j)
            l[j].load (f + j * lanes, x + j * lanes);
        groups == 2 ? runTwo (l) : runOne (l);
        for (int j = 0; j < groups; ++j)
            l[j].store (f + j * lanes, o + j * lanes);
        return n;
    }
}
#endif

void ResonantFilter::processLowPassBatch (ResonantFilter* const* filters, const int16_t* const* in, int16_t (*out)[32],
                                          int count) noexcept
{
    int done = 0;
#if defined(__SSE2__)
    while (count - done >= 2)
    {
 #if LUMO2_ENGINE_AVX2
        if (EngineMath::cpuHasAvx2())
        {
            done += runWide (filters + done, in + done, out + done, count - done);
            continue;
        }
 #endif
        done += runGroups<4> (filters + done, in + done, out + done, count - done,
                              [] (LowPassLanes<4>* l) { lowPassFour<1> (l); },
                              [] (LowPassLanes<4>* l) { lowPassFour<2> (l); });
    }
#endif
    for (; done < count; ++done)
        filters[done]->process (in[done], out[done]);
}

template void ResonantFilter::run<false, false> (const int16_t*, int16_t*) noexcept;
template void ResonantFilter::run<true, false> (const int16_t*, int16_t*) noexcept;
template void ResonantFilter::run<false, true> (const int16_t*, int16_t*) noexcept;
template void ResonantFilter::run<true, true> (const int16_t*, int16_t*) noexcept;
