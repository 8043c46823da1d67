#include "audio/engine/ResonantFilter.h"

#include "audio/engine/EngineMath.h"

#include <cstddef>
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
        s[j] = { load (l[j].G), load (l[j].K),     load (l[j].z),    load (l[j].w),
                 load (l[j].y), load (l[j].gStep), load (l[j].kStep) };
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
            const __m128i in16 = _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (l[j].input[k])); // lanes 0..3
            const __m128i in32 = _mm_srai_epi32 (_mm_unpacklo_epi16 (in16, in16), 16);
            const __m128i x16 = _mm_packs_epi32 (_mm_sub_epi32 (in32, _mm_srai_epi32 (v.z, 15)), _mm_setzero_si128());
            const __m128i x = _mm_and_si128 (_mm_unpacklo_epi16 (x16, x16), lowWord);
            v.z = _mm_add_epi32 (v.z, _mm_madd_epi16 (x, g));
            const __m128i core = _mm_sub_epi32 (_mm_add_epi32 (_mm_srai_epi32 (v.z, 1), _mm_srai_epi32 (v.z, 5)),
                                                m32x4 (v.z, v.K, kShifted, kSign));
            const __m128i t = m32x4 (v.y, v.K, kShifted, kSign);
            // |2t - m32 (G, t)| < 1.41 x 2^30 and |m32 (w, K)| < 0.71 x 2^30: the difference fits.
            const __m128i f = clampx4 (
                _mm_sub_epi32 (_mm_sub_epi32 (_mm_add_epi32 (t, t), m32x4 (v.G, t)), m32x4 (v.w, v.K, kShifted, kSign)),
                fLo, fHi);
            v.w = _mm_add_epi32 (t, t);
            v.y = _mm_add_epi32 (core, _mm_add_epi32 (f, f));
            const __m128i o = _mm_packs_epi32 (_mm_srai_epi32 (v.y, 15), _mm_setzero_si128());
            _mm_store_si128 (reinterpret_cast<__m128i*> (l[j].result[k]), o); // lanes 4..7 zero
        }
    }
    for (int j = 0; j < groups; ++j)
    {
        _mm_store_si128 (reinterpret_cast<__m128i*> (l[j].z), s[j].z);
        _mm_store_si128 (reinterpret_cast<__m128i*> (l[j].w), s[j].w);
        _mm_store_si128 (reinterpret_cast<__m128i*> (l[j].y), s[j].y);
    }
}
} // namespace
#endif

#if LUMO2_ENGINE_AVX2
namespace
{
    #define LUMO2_AVX2 __attribute__ ((target ("avx2"), always_inline)) inline

/** The coefficients and states of a group of filters: in a group of
        eight, one filter per 32-bit slot; in a group of four, whose lanes are
        64 bits wide, one per even slot (the odd slots are never read back).
        next holds each filter's new cutoff and resonance, which become its
        old ones. */
struct WideGroup
{
    alignas (32) int32_t G[8], gStep[8], K[8], kStep[8], z[8], w[8], y[8], next[8];
};

/** Up to two groups of eight and one of four with their inputs and
        results in the orders the loop reads and writes them (see below). */
struct WideBatch
{
    WideGroup eight[2], four;
    __m256i eightIn[2][16], fourIn[8], eightOut[2][16], fourOut[16];
};

LUMO2_AVX2 __m256i load256 (const void* p) noexcept
{
    return _mm256_loadu_si256 (static_cast<const __m256i*> (p));
}
LUMO2_AVX2 void store256 (void* p, __m256i v) noexcept
{
    _mm256_storeu_si256 (static_cast<__m256i*> (p), v);
}

// A filter's last four words and its states are read as one row, from w:
// w, y, old cutoff and resonance, new cutoff and resonance. A row written
// at z leaves the new values as the old ones.
static_assert (offsetof (ResonantFilter, w) == 4 && offsetof (ResonantFilter, y) == 8 &&
               offsetof (ResonantFilter, oldCutoff) == 12 && offsetof (ResonantFilter, oldResonance) == 14 &&
               offsetof (ResonantFilter, newCutoff) == 16 && offsetof (ResonantFilter, newResonance) == 18);

LUMO2_AVX2 __m128i rowFromW (const ResonantFilter* f) noexcept
{
    return _mm_loadu_si128 (reinterpret_cast<const __m128i*> (&f->w));
}

/** Two filters' rows from w, one in each half. */
LUMO2_AVX2 __m256i rowsFromW (const ResonantFilter* low, const ResonantFilter* high) noexcept
{
    return _mm256_inserti128_si256 (_mm256_castsi128_si256 (rowFromW (low)), rowFromW (high), 1);
}

LUMO2_AVX2 __m128i fourZ (ResonantFilter* const* f) noexcept
{
    return _mm_insert_epi32 (_mm_insert_epi32 (_mm_insert_epi32 (_mm_cvtsi32_si128 (f[0]->z), f[1]->z, 1), f[2]->z, 2),
                             f[3]->z, 3);
}

/** G, K and their steps from each lane's old (low half) and new cutoff
        and resonance words. */
LUMO2_AVX2 void storeCoefficients (WideGroup& g, __m256i old, __m256i next) noexcept
{
    const __m256i G = _mm256_slli_epi32 (old, 16);
    const __m256i gStep = _mm256_slli_epi32 (
        _mm256_sub_epi32 (_mm256_srai_epi32 (_mm256_slli_epi32 (next, 16), 16), _mm256_srai_epi32 (G, 16)), 11);
    const __m256i kStep =
        _mm256_slli_epi32 (_mm256_sub_epi32 (_mm256_srai_epi32 (next, 16), _mm256_srai_epi32 (old, 16)), 11);
    _mm256_store_si256 (reinterpret_cast<__m256i*> (g.G), G);
    _mm256_store_si256 (reinterpret_cast<__m256i*> (g.gStep), gStep);
    _mm256_store_si256 (reinterpret_cast<__m256i*> (g.K),
                        _mm256_and_si256 (old, _mm256_set1_epi32 ((int32_t) 0xFFFF0000)));
    _mm256_store_si256 (reinterpret_cast<__m256i*> (g.kStep), kStep);
    _mm256_store_si256 (reinterpret_cast<__m256i*> (g.next), next);
}

/** Eight filters into a group of eight: rows i and i + 4 share a
        register, and a 4 x 4 transpose in each half puts filter i in lane i. */
LUMO2_AVX2 void loadEight (WideGroup& g, ResonantFilter* const* f) noexcept
{
    const __m256i r0 = rowsFromW (f[0], f[4]), r1 = rowsFromW (f[1], f[5]);
    const __m256i r2 = rowsFromW (f[2], f[6]), r3 = rowsFromW (f[3], f[7]);
    const __m256i a = _mm256_unpacklo_epi32 (r0, r1), b = _mm256_unpacklo_epi32 (r2, r3);
    const __m256i c = _mm256_unpackhi_epi32 (r0, r1), d = _mm256_unpackhi_epi32 (r2, r3);
    _mm256_store_si256 (reinterpret_cast<__m256i*> (g.w), _mm256_unpacklo_epi64 (a, b));
    _mm256_store_si256 (reinterpret_cast<__m256i*> (g.y), _mm256_unpackhi_epi64 (a, b));
    _mm256_store_si256 (reinterpret_cast<__m256i*> (g.z),
                        _mm256_inserti128_si256 (_mm256_castsi128_si256 (fourZ (f)), fourZ (f + 4), 1));
    storeCoefficients (g, _mm256_unpacklo_epi64 (c, d), _mm256_unpackhi_epi64 (c, d));
}

/** Four filters into a group of four (64-bit lanes): rows 0 and 2 share
        a register, as do rows 1 and 3, so that interleaving their quarters
        puts filter i in the low half of 64-bit lane i. */
LUMO2_AVX2 void loadFour (WideGroup& g, ResonantFilter* const* f) noexcept
{
    const __m256i r02 = rowsFromW (f[0], f[2]), r13 = rowsFromW (f[1], f[3]);
    const __m256i wy = _mm256_unpacklo_epi64 (r02, r13), oldNext = _mm256_unpackhi_epi64 (r02, r13);
    _mm256_store_si256 (reinterpret_cast<__m256i*> (g.w), wy);
    _mm256_store_si256 (reinterpret_cast<__m256i*> (g.y), _mm256_srli_epi64 (wy, 32));
    _mm256_store_si256 (reinterpret_cast<__m256i*> (g.z), _mm256_cvtepu32_epi64 (fourZ (f)));
    storeCoefficients (g, oldNext, _mm256_srli_epi64 (oldNext, 32));
}

/** Rows z, w, y, next written back at z, filter by filter; the high
        halves of a and b hold filters `half` places on. */
LUMO2_AVX2 void storeRows (ResonantFilter* const* f, __m256i a, __m256i b, int half) noexcept
{
    _mm_storeu_si128 (reinterpret_cast<__m128i*> (&f[0]->z), _mm256_castsi256_si128 (a));
    _mm_storeu_si128 (reinterpret_cast<__m128i*> (&f[half]->z), _mm256_extracti128_si256 (a, 1));
    _mm_storeu_si128 (reinterpret_cast<__m128i*> (&f[1]->z), _mm256_castsi256_si128 (b));
    _mm_storeu_si128 (reinterpret_cast<__m128i*> (&f[1 + half]->z), _mm256_extracti128_si256 (b, 1));
}

LUMO2_AVX2 void storeEight (const WideGroup& g, ResonantFilter* const* f) noexcept
{
    const __m256i z = load256 (g.z), w = load256 (g.w), y = load256 (g.y), next = load256 (g.next);
    const __m256i lo = _mm256_unpacklo_epi32 (z, w), lo2 = _mm256_unpacklo_epi32 (y, next);
    const __m256i hi = _mm256_unpackhi_epi32 (z, w), hi2 = _mm256_unpackhi_epi32 (y, next);
    storeRows (f, _mm256_unpacklo_epi64 (lo, lo2), _mm256_unpackhi_epi64 (lo, lo2), 4);
    storeRows (f + 2, _mm256_unpacklo_epi64 (hi, hi2), _mm256_unpackhi_epi64 (hi, hi2), 4);
}

LUMO2_AVX2 void storeFour (const WideGroup& g, ResonantFilter* const* f) noexcept
{
    const __m256i z = load256 (g.z), w = load256 (g.w), y = load256 (g.y), next = load256 (g.next);
    const __m256i lo = _mm256_unpacklo_epi32 (z, w), lo2 = _mm256_unpacklo_epi32 (y, next);
    const __m256i hi = _mm256_unpackhi_epi32 (z, w), hi2 = _mm256_unpackhi_epi32 (y, next);
    storeRows (f, _mm256_unpacklo_epi64 (lo, lo2), _mm256_unpacklo_epi64 (hi, hi2), 2);
}

/** Eight blocks as rows of eight lanes, the 8 x 8 transpose on both
        halves at once: slot 8h + j holds sample 16h + j in its low half and
        sample 16h + 8 + j in its high half. */
LUMO2_AVX2 void blocksToEights (const int16_t* const* blocks, __m256i (&slots)[16]) noexcept
{
    for (int h = 0; h < 2; ++h)
    {
        __m256i r[8];
        for (int i = 0; i < 8; ++i)
            r[i] = load256 (blocks[i] + 16 * h);
        const __m256i t0 = _mm256_unpacklo_epi16 (r[0], r[1]), t1 = _mm256_unpackhi_epi16 (r[0], r[1]);
        const __m256i t2 = _mm256_unpacklo_epi16 (r[2], r[3]), t3 = _mm256_unpackhi_epi16 (r[2], r[3]);
        const __m256i t4 = _mm256_unpacklo_epi16 (r[4], r[5]), t5 = _mm256_unpackhi_epi16 (r[4], r[5]);
        const __m256i t6 = _mm256_unpacklo_epi16 (r[6], r[7]), t7 = _mm256_unpackhi_epi16 (r[6], r[7]);
        const __m256i u0 = _mm256_unpacklo_epi32 (t0, t2), u1 = _mm256_unpackhi_epi32 (t0, t2);
        const __m256i u2 = _mm256_unpacklo_epi32 (t1, t3), u3 = _mm256_unpackhi_epi32 (t1, t3);
        const __m256i u4 = _mm256_unpacklo_epi32 (t4, t6), u5 = _mm256_unpackhi_epi32 (t4, t6);
        const __m256i u6 = _mm256_unpacklo_epi32 (t5, t7), u7 = _mm256_unpackhi_epi32 (t5, t7);
        __m256i* c = slots + 8 * h;
        c[0] = _mm256_unpacklo_epi64 (u0, u4);
        c[1] = _mm256_unpackhi_epi64 (u0, u4);
        c[2] = _mm256_unpacklo_epi64 (u1, u5);
        c[3] = _mm256_unpackhi_epi64 (u1, u5);
        c[4] = _mm256_unpacklo_epi64 (u2, u6);
        c[5] = _mm256_unpackhi_epi64 (u2, u6);
        c[6] = _mm256_unpacklo_epi64 (u3, u7);
        c[7] = _mm256_unpackhi_epi64 (u3, u7);
    }
}

/** Four blocks as rows of four words: slot 4h + m holds the rows of
        samples 16h + 2m and 16h + 2m + 1, then 16h + 2m + 8 and 16h + 2m + 9. */
LUMO2_AVX2 void blocksToFours (const int16_t* const* blocks, __m256i (&slots)[8]) noexcept
{
    for (int h = 0; h < 2; ++h)
    {
        const __m256i r0 = load256 (blocks[0] + 16 * h), r1 = load256 (blocks[1] + 16 * h);
        const __m256i r2 = load256 (blocks[2] + 16 * h), r3 = load256 (blocks[3] + 16 * h);
        const __m256i a = _mm256_unpacklo_epi16 (r0, r1), b = _mm256_unpackhi_epi16 (r0, r1);
        const __m256i c = _mm256_unpacklo_epi16 (r2, r3), d = _mm256_unpackhi_epi16 (r2, r3);
        slots[4 * h] = _mm256_unpacklo_epi32 (a, c);
        slots[4 * h + 1] = _mm256_unpackhi_epi32 (a, c);
        slots[4 * h + 2] = _mm256_unpacklo_epi32 (b, d);
        slots[4 * h + 3] = _mm256_unpackhi_epi32 (b, d);
    }
}

/** A group of eight's results back into blocks. Slot q holds samples 2q
        and 2q + 1 of lanes 0..3 in its low half, of lanes 4..7 in its high
        half, as packed words. */
LUMO2_AVX2 void eightsToBlocks (const __m256i (&slots)[16], int16_t* const* blocks) noexcept
{
    for (int h = 0; h < 2; ++h)
    {
        __m256i r[2][4]; // [eighth of the samples][lane within a half]
        for (int e = 0; e < 2; ++e)
        {
            const __m256i* p = slots + 8 * h + 4 * e;
            const __m256i a = _mm256_unpacklo_epi16 (p[0], p[1]), b = _mm256_unpackhi_epi16 (p[0], p[1]);
            const __m256i a2 = _mm256_unpacklo_epi16 (p[2], p[3]), b2 = _mm256_unpackhi_epi16 (p[2], p[3]);
            const __m256i lo = _mm256_unpacklo_epi16 (a, b), hi = _mm256_unpackhi_epi16 (a, b);
            const __m256i lo2 = _mm256_unpacklo_epi16 (a2, b2), hi2 = _mm256_unpackhi_epi16 (a2, b2);
            r[e][0] = _mm256_unpacklo_epi64 (lo, lo2);
            r[e][1] = _mm256_unpackhi_epi64 (lo, lo2);
            r[e][2] = _mm256_unpacklo_epi64 (hi, hi2);
            r[e][3] = _mm256_unpackhi_epi64 (hi, hi2);
        }
        for (int i = 0; i < 4; ++i)
        {
            store256 (blocks[i] + 16 * h, _mm256_permute2x128_si256 (r[0][i], r[1][i], 0x20));
            store256 (blocks[i + 4] + 16 * h, _mm256_permute2x128_si256 (r[0][i], r[1][i], 0x31));
        }
    }
}

/** A group of four's results back into blocks, saturated to words. Slot
        q holds samples 2q and 2q + 1 side by side in each 64-bit lane. */
LUMO2_AVX2 void foursToBlocks (const __m256i (&slots)[16], int16_t* const* blocks) noexcept
{
    for (int h = 0; h < 2; ++h)
    {
        __m256i r[2][2]; // [eighth of the samples][lanes 0 and 2, lanes 1 and 3]
        for (int e = 0; e < 2; ++e)
        {
            const __m256i* p = slots + 8 * h + 4 * e;
            r[e][0] = _mm256_packs_epi32 (_mm256_unpacklo_epi64 (p[0], p[1]), _mm256_unpacklo_epi64 (p[2], p[3]));
            r[e][1] = _mm256_packs_epi32 (_mm256_unpackhi_epi64 (p[0], p[1]), _mm256_unpackhi_epi64 (p[2], p[3]));
        }
        for (int i = 0; i < 2; ++i)
        {
            store256 (blocks[i] + 16 * h, _mm256_permute2x128_si256 (r[0][i], r[1][i], 0x20));
            store256 (blocks[i + 2] + 16 * h, _mm256_permute2x128_si256 (r[0][i], r[1][i], 0x31));
        }
    }
}

struct LaneState
{
    __m256i G, K, z, w, y;
};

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

/** The same on 64-bit lanes, with the factors and the result in the low halves. */
LUMO2_AVX2 __m256i m32x4q (__m256i a, __m256i b) noexcept
{
    return _mm256_srli_epi64 (_mm256_add_epi64 (_mm256_mul_epi32 (a, b), _mm256_set1_epi64x (1LL << 31)), 32);
}

/** One sample of lowPassFour's loop on a group of eight (32-bit lanes)
        or of four (64-bit lanes, which need one product per m32 instead of
        two). The saturated inputs are doubled up so that each 32-bit lane's
        low word is its own input; G >> 16 shifted in zeros leaves the high
        word of the cutoff zero, so the multiply-add takes that low word only.
        Returns the new y. */
template <bool four>
LUMO2_AVX2 __m256i stepLanes (LaneState& v, const WideGroup& c, const int16_t* row) noexcept
{
    const __m256i fLo = _mm256_set1_epi32 (-(1 << 27)), fHi = _mm256_set1_epi32 ((1 << 27) - 1);
    v.G = _mm256_add_epi32 (v.G, _mm256_load_si256 (reinterpret_cast<const __m256i*> (c.gStep)));
    v.K = _mm256_add_epi32 (v.K, _mm256_load_si256 (reinterpret_cast<const __m256i*> (c.kStep)));
    __m256i in32;
    if constexpr (four)
        in32 = _mm256_cvtepi16_epi64 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (row)));
    else
        in32 = _mm256_cvtepi16_epi32 (_mm_load_si128 (reinterpret_cast<const __m128i*> (row)));
    const __m256i d = _mm256_sub_epi32 (in32, _mm256_srai_epi32 (v.z, 15));
    const __m256i x = _mm256_packs_epi32 (d, d);
    v.z = _mm256_add_epi32 (v.z, _mm256_madd_epi16 (_mm256_unpacklo_epi16 (x, x), _mm256_srli_epi32 (v.G, 16)));
    __m256i byKz, t, byKw, byGt;
    if constexpr (four)
    {
        byKz = m32x4q (v.z, v.K);
        t = m32x4q (v.y, v.K);
        byKw = m32x4q (v.w, v.K);
        byGt = m32x4q (v.G, t);
    }
    else
    {
        const __m256i kOdd = _mm256_srli_epi64 (v.K, 32);
        byKz = m32x8 (v.z, v.K, kOdd);
        byKw = m32x8 (v.w, v.K, kOdd);
        // t's halves go on to m32 (G, t) before they are blended: the
        // blend is off the chain from one sample's y to the next.
        const __m256i round = _mm256_set1_epi64x (1LL << 31);
        const __m256i tEven = _mm256_srli_epi64 (_mm256_add_epi64 (_mm256_mul_epi32 (v.y, v.K), round), 32);
        const __m256i tOdd = _mm256_add_epi64 (_mm256_mul_epi32 (_mm256_srli_epi64 (v.y, 32), kOdd), round);
        t = _mm256_blend_epi32 (tEven, tOdd, 0xAA);
        byGt = m32x8 (v.G, tEven, _mm256_srli_epi64 (tOdd, 32));
    }
    const __m256i core =
        _mm256_sub_epi32 (_mm256_add_epi32 (_mm256_srai_epi32 (v.z, 1), _mm256_srai_epi32 (v.z, 5)), byKz);
    // 2t - m32 (w, K) first, as m32 (G, t) comes last; in 32-bit words
    // the order of the two differences does not change the result.
    const __m256i f = _mm256_min_epi32 (
        _mm256_max_epi32 (_mm256_sub_epi32 (_mm256_sub_epi32 (_mm256_add_epi32 (t, t), byKw), byGt), fLo), fHi);
    v.w = _mm256_add_epi32 (t, t);
    v.y = _mm256_add_epi32 (core, _mm256_add_epi32 (f, f));
    return v.y;
}

LUMO2_AVX2 void loadState (LaneState& s, const WideGroup& g) noexcept
{
    s = { load256 (g.G), load256 (g.K), load256 (g.z), load256 (g.w), load256 (g.y) };
}

LUMO2_AVX2 void storeState (const LaneState& s, WideGroup& g) noexcept
{
    _mm256_store_si256 (reinterpret_cast<__m256i*> (g.z), s.z);
    _mm256_store_si256 (reinterpret_cast<__m256i*> (g.w), s.w);
    _mm256_store_si256 (reinterpret_cast<__m256i*> (g.y), s.y);
}

/** Groups of eight lanes and at most one group of four, their chains
        overlapping in one loop, two samples a pass. Pass p runs samples
        s = 2p = 16h + 8e + 2j and s + 1, whose rows lie in slots 8h + 2j and
        8h + 2j + 1 (half e) of a group of eight and in slot 4h + j (half e)
        of a group of four. */
template <int eights, int fours>
__attribute__ ((target ("avx2"), noinline)) void lowPassWide (WideBatch& b) noexcept
{
    LaneState s8[eights > 0 ? eights : 1], s4;
    for (int g = 0; g < eights; ++g)
        loadState (s8[g], b.eight[g]);
    if constexpr (fours != 0)
        loadState (s4, b.four);
    for (int he = 0; he < 4; ++he)
    {
        const int h = he >> 1, e = he & 1;
        const int16_t* in8[eights > 0 ? eights : 1];
        for (int g = 0; g < eights; ++g)
            in8[g] = reinterpret_cast<const int16_t*> (&b.eightIn[g][8 * h]) + 8 * e;
        const int16_t* in4 = reinterpret_cast<const int16_t*> (&b.fourIn[4 * h]) + 8 * e;
    #pragma GCC unroll 4
        for (int j = 0; j < 4; ++j)
        {
            const int p = 4 * he + j;
            for (int g = 0; g < eights; ++g)
            {
                const __m256i first = _mm256_srai_epi32 (stepLanes<false> (s8[g], b.eight[g], in8[g] + 32 * j), 15);
                const __m256i second =
                    _mm256_srai_epi32 (stepLanes<false> (s8[g], b.eight[g], in8[g] + 32 * j + 16), 15);
                b.eightOut[g][p] = _mm256_packs_epi32 (first, second);
            }
            if constexpr (fours != 0)
            {
                const __m256i first = stepLanes<true> (s4, b.four, in4 + 16 * j);
                const __m256i second = stepLanes<true> (s4, b.four, in4 + 16 * j + 4);
                b.fourOut[p] = _mm256_srai_epi32 (_mm256_blend_epi32 (first, _mm256_slli_epi64 (second, 32), 0xAA), 15);
            }
        }
    }
    for (int g = 0; g < eights; ++g)
        storeState (s8[g], b.eight[g]);
    if constexpr (fours != 0)
        storeState (s4, b.four);
}

/** Entries 0..n-1 of `from`, then `spare` up to 16 entries, four at a
        time (the masked loads never read past entry n - 1). */
template <typename T>
LUMO2_AVX2 void pointersOrSpare (T* const* from, int n, T* spare, T* (&to)[16]) noexcept
{
    const __m256i count = _mm256_set1_epi64x (n);
    const __m256i fill = _mm256_set1_epi64x ((long long) reinterpret_cast<uintptr_t> (spare));
    const uintptr_t first = reinterpret_cast<uintptr_t> (from);
    for (int c = 0; c < 16; c += 4)
    {
        const __m256i used = _mm256_cmpgt_epi64 (count, _mm256_setr_epi64x (c, c + 1, c + 2, c + 3));
        const __m256i p =
            _mm256_maskload_epi64 (reinterpret_cast<const long long*> (first + (uintptr_t) c * sizeof (T*)), used);
        store256 (to + c, _mm256_blendv_epi8 (fill, p, used));
    }
}

/** The blocks' addresses, then `spare` up to 16 entries. */
LUMO2_AVX2 void blocksOrSpare (int16_t (*blocks)[32], int n, int16_t* spare, int16_t* (&to)[16]) noexcept
{
    const __m256i count = _mm256_set1_epi64x (n);
    const __m256i fill = _mm256_set1_epi64x ((long long) reinterpret_cast<uintptr_t> (spare));
    const __m256i first = _mm256_set1_epi64x ((long long) reinterpret_cast<uintptr_t> (blocks));
    for (int c = 0; c < 16; c += 4)
    {
        const __m256i i = _mm256_setr_epi64x (c, c + 1, c + 2, c + 3);
        const __m256i used = _mm256_cmpgt_epi64 (count, i);
        const __m256i p = _mm256_add_epi64 (first, _mm256_slli_epi64 (i, 6)); // 64 bytes a block
        store256 (to + c, _mm256_blendv_epi8 (fill, p, used));
    }
}

/** Up to sixteen filters: 2 to 4 in a group of four, 5 to 8 in one of
        eight, 9 to 12 in one of each, 13 to 16 in two of eight; the spare
        lanes of a short group run on silence and their results are dropped. */
__attribute__ ((target ("avx2"))) int runWide (ResonantFilter* const* filters, const int16_t* const* in,
                                               int16_t (*out)[32], int count) noexcept
{
    static const int16_t silence[32] = {};
    const int n = count < 16 ? count : 16;
    const int eights = n > 12 ? 2 : (n > 4 ? 1 : 0);
    const int fours = (n > 8 && n <= 12) || n <= 4 ? 1 : 0;
    alignas (32) int16_t dropped[32];
    ResonantFilter spare; // read as silence before any filter's state is written back
    ResonantFilter* f[16];
    const int16_t* x[16];
    int16_t* o[16];
    pointersOrSpare (filters, n, &spare, f);
    pointersOrSpare (in, n, silence, x);
    blocksOrSpare (out, n, dropped, o);
    WideBatch b;
    for (int g = 0; g < eights; ++g)
    {
        loadEight (b.eight[g], f + 8 * g);
        blocksToEights (x + 8 * g, b.eightIn[g]);
    }
    const int q = 8 * eights;
    if (fours != 0)
    {
        loadFour (b.four, f + q);
        blocksToFours (x + q, b.fourIn);
    }
    if (eights == 2)
        lowPassWide<2, 0> (b);
    else if (eights == 1)
        fours != 0 ? lowPassWide<1, 1> (b) : lowPassWide<1, 0> (b);
    else
        lowPassWide<0, 1> (b);
    for (int g = 0; g < eights; ++g)
    {
        storeEight (b.eight[g], f + 8 * g);
        eightsToBlocks (b.eightOut[g], o + 8 * g);
    }
    if (fours != 0)
    {
        storeFour (b.four, f + q);
        foursToBlocks (b.fourOut, o + q);
    }
    return n;
}

    #undef LUMO2_AVX2
} // namespace
#endif

#if defined(__SSE2__)
namespace
{
/** Up to two groups of `lanes` filters at once, a short group made up
        with spare filters on silence whose results are dropped. */
template <int lanes, typename Run1, typename Run2>
int runGroups (ResonantFilter* const* filters, const int16_t* const* in, int16_t (*out)[32], int count, Run1 runOne,
               Run2 runTwo) noexcept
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
} // namespace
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
        done += runGroups<4> (
            filters + done, in + done, out + done, count - done, [] (LowPassLanes<4>* l) { lowPassFour<1> (l); },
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
