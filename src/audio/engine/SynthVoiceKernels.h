#pragma once

#include "audio/engine/EngineMath.h"

#include <cstdint>

#if defined(__SSE2__)
    #include <emmintrin.h>
#endif
#if LUMO2_ENGINE_AVX2
    #include <immintrin.h>
#endif

/** The synth voice's vector loops, each beside its plain scalar form: targets
    without SSE2 run the scalar forms, and the kernel tests hold the vector
    copies to them. The voice's render calls the vector forms directly, with
    the inlining each had inside it. */
namespace SynthVoiceKernels
{
/** The feedback gain fb as 2^16 carry + word, the word signed: then
        (Q x fb) >> 16 is Q x carry plus the top half of Q x word. */
struct FeedbackWords
{
    int16_t word, carry;
};

inline FeedbackWords splitFeedback (int32_t fb) noexcept
{
    const int32_t fbLow = fb & 0xFFFF;
    return { (int16_t) (uint16_t) fbLow, (int16_t) ((fb >> 16) + (fbLow >= 32768 ? 1 : 0)) };
}

#if defined(__SSE2__)
inline int32_t sumLanes (__m128i sums) noexcept
{
    sums = _mm_add_epi32 (sums, _mm_shuffle_epi32 (sums, _MM_SHUFFLE (1, 0, 3, 2)));
    sums = _mm_add_epi32 (sums, _mm_shuffle_epi32 (sums, _MM_SHUFFLE (2, 3, 0, 1)));
    return _mm_cvtsi128_si32 (sums);
}
#endif

/** feedBack() as plain scalar code. */
template <int n>
int32_t feedBackReference (int16_t* __restrict loop, int16_t* __restrict mix, int32_t fb, int32_t mixBack) noexcept
{
    int32_t magnitudes = 0;
    for (int j = 0; j < n; ++j)
    {
        const int32_t Q = loop[j], R = mix[j];
        loop[j] = EngineMath::saturate16 (R + ((Q * fb) >> 16)); // |fb| <= 65530: Q x fb fits in 32 bits
        mix[j] = (int16_t) (R + ((((int64_t) Q - 2 * R) * mixBack * 65536 + (1LL << 31)) >> 32));
        magnitudes += EngineMath::mag (Q);
    }
    return magnitudes;
}

/** n samples (a half-block, or a whole one) of the waveguide's feedback:
        the loop's output Q goes back into the loop with the mix R, and is
        mixed back into the mix. Each of these returns the sum of the
        magnitudes of Q. */
template <int n>
[[gnu::noinline]] int32_t feedBack (int16_t* __restrict loop, int16_t* __restrict mix, int32_t fb,
                                    int32_t mixBack) noexcept
{
#if defined(__SSE2__)
    // (Q x fb) >> 16 lies within 16 bits, so splitFeedback()'s sum may be
    // taken modulo 2^16. The mix takes R plus bits 16..31 of
    // (Q - 2R) x mixBack + 2^15, which only need that sum modulo 2^32:
    // (Q - R) x mixBack less R x mixBack, two pmaddwd of the pairs (Q, R)
    // (0 <= mixBack < 2^15).
    const FeedbackWords w = splitFeedback (fb);
    const __m128i fbW = _mm_set1_epi16 (w.word), carry = _mm_set1_epi16 (w.carry);
    const __m128i both = _mm_set1_epi32 ((int32_t) ((uint32_t) (-mixBack) << 16 | (uint32_t) mixBack));
    const __m128i second = _mm_set1_epi32 (mixBack << 16), round = _mm_set1_epi32 (1 << 15);
    __m128i sums = _mm_setzero_si128();
    for (int j = 0; j < n; j += 8)
    {
        const __m128i q = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (loop + j));
        const __m128i r = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (mix + j));
        const __m128i fed = _mm_add_epi16 (_mm_mulhi_epi16 (q, fbW), _mm_mullo_epi16 (q, carry));
        auto back = [&] (__m128i pairs)
        {
            const __m128i x = _mm_sub_epi32 (_mm_madd_epi16 (pairs, both), _mm_madd_epi16 (pairs, second));
            return _mm_srai_epi32 (_mm_add_epi32 (x, round), 16);
        };
        const __m128i backs = _mm_packs_epi32 (back (_mm_unpacklo_epi16 (q, r)), back (_mm_unpackhi_epi16 (q, r)));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (loop + j), _mm_adds_epi16 (r, fed));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (mix + j), _mm_add_epi16 (r, backs));
        sums = _mm_add_epi32 (sums, _mm_madd_epi16 (_mm_xor_si128 (q, _mm_srai_epi16 (q, 15)), _mm_set1_epi16 (1)));
    }
    return sumLanes (sums);
#else
    return feedBackReference<n> (loop, mix, fb, mixBack);
#endif
}

/** feedBackSilent() as plain scalar code. */
template <int n>
int32_t feedBackSilentReference (int16_t* __restrict loop, int16_t* __restrict mix, int32_t fb,
                                 int32_t mixBack) noexcept
{
    const FeedbackWords w = splitFeedback (fb);
    const int16_t fbWord = w.word, fbCarry = w.carry;
    const int16_t back = (int16_t) mixBack;
    int32_t magnitudes = 0;
    for (int j = 0; j < n; ++j)
    {
        const int16_t Q = loop[j];
        const int16_t top = (int16_t) (((int32_t) Q * fbWord) >> 16);
        loop[j] = (int16_t) (top + fbCarry * Q);
        mix[j] = (int16_t) (((int32_t) Q * back + 32768) >> 16);
        magnitudes += EngineMath::mag (Q);
    }
    return magnitudes;
}

/** R = 0, so 16-bit products serve: (Q x fb) >> 16, which needs no
        saturation, is the top half of Q x (fb's low half as a signed word)
        plus Q x (-1, 0 or 1); (Q x mixBack x 2^16 + 2^31) >> 32 is
        (Q x mixBack + 2^15) >> 16. */
template <int n>
[[gnu::noinline]] int32_t feedBackSilent (int16_t* __restrict loop, int16_t* __restrict mix, int32_t fb,
                                          int32_t mixBack) noexcept
{
#if defined(__SSE2__)
    const FeedbackWords w = splitFeedback (fb);
    const int16_t fbWord = w.word, fbCarry = w.carry;
    const int16_t back = (int16_t) mixBack;
    // Per word: the top half of Q x fbWord is pmulhw; (Q x back + 2^15) >> 16
    // is the top half plus bit 15 of the low half. mag (Q) < 2^15 sums in pairs.
    const __m128i fbW = _mm_set1_epi16 (fbWord), carry = _mm_set1_epi16 (fbCarry), backW = _mm_set1_epi16 (back);
    __m128i sums = _mm_setzero_si128();
    for (int j = 0; j < n; j += 8)
    {
        const __m128i q = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (loop + j));
        const __m128i fed = _mm_add_epi16 (_mm_mulhi_epi16 (q, fbW), _mm_mullo_epi16 (q, carry));
        const __m128i back16 =
            _mm_add_epi16 (_mm_mulhi_epi16 (q, backW), _mm_srli_epi16 (_mm_mullo_epi16 (q, backW), 15));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (loop + j), fed);
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (mix + j), back16);
        sums = _mm_add_epi32 (sums, _mm_madd_epi16 (_mm_xor_si128 (q, _mm_srai_epi16 (q, 15)), _mm_set1_epi16 (1)));
    }
    return sumLanes (sums);
#else
    return feedBackSilentReference<n> (loop, mix, fb, mixBack);
#endif
}

#if LUMO2_ENGINE_AVX2
/** feedBackSilent<32>() sixteen words a step. */
[[gnu::noinline]] __attribute__ ((target ("avx2"))) inline int32_t feedBackSilentAvx2 (int16_t* __restrict loop,
                                                                                       int16_t* __restrict mix,
                                                                                       int32_t fb,
                                                                                       int32_t mixBack) noexcept
{
    const FeedbackWords w = splitFeedback (fb);
    const __m256i fbW = _mm256_set1_epi16 (w.word), carry = _mm256_set1_epi16 (w.carry),
                  backW = _mm256_set1_epi16 ((int16_t) mixBack);
    __m256i sums = _mm256_setzero_si256();
    for (int j = 0; j < 32; j += 16)
    {
        const __m256i q = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (loop + j));
        const __m256i fed = _mm256_add_epi16 (_mm256_mulhi_epi16 (q, fbW), _mm256_mullo_epi16 (q, carry));
        const __m256i back16 =
            _mm256_add_epi16 (_mm256_mulhi_epi16 (q, backW), _mm256_srli_epi16 (_mm256_mullo_epi16 (q, backW), 15));
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (loop + j), fed);
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (mix + j), back16);
        sums = _mm256_add_epi32 (
            sums, _mm256_madd_epi16 (_mm256_xor_si256 (q, _mm256_srai_epi16 (q, 15)), _mm256_set1_epi16 (1)));
    }
    return sumLanes (_mm_add_epi32 (_mm256_castsi256_si128 (sums), _mm256_extracti128_si256 (sums, 1)));
}
#endif

/** addEcho() as plain scalar code. */
void addEchoReference (const int32_t* taps, int32_t level, int16_t* mix) noexcept;

/** mix += (v x level + 2^31) >> 32 for the 32 echo taps v, with 16-bit
        saturation; 0 <= level < 2^15. */
[[gnu::always_inline]] inline void addEcho (const int32_t* taps, int32_t level, int16_t* mix) noexcept
{
#if defined(__SSE2__)
    // With v = 2^16 vh + vl (vl unsigned), the value is
    // (vh x level + ((vl x level) >> 16) + 2^15) >> 16: pmaddwd takes vh x level
    // from the upper words, pmulhuw (vl x level) >> 16 from the lower ones.
    const __m128i upper = _mm_set1_epi32 (level << 16), lower = _mm_set1_epi32 (level),
                  round = _mm_set1_epi32 (1 << 15);
    auto scaled = [&] (const int32_t* v)
    {
        const __m128i x = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (v));
        const __m128i sum = _mm_add_epi32 (_mm_madd_epi16 (x, upper), _mm_mulhi_epu16 (x, lower));
        return _mm_srai_epi32 (_mm_add_epi32 (sum, round), 16);
    };
    for (int k = 0; k < 32; k += 8)
    {
        const __m128i echo = _mm_packs_epi32 (scaled (taps + k), scaled (taps + k + 4));
        const __m128i m = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (mix + k));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (mix + k), _mm_adds_epi16 (m, echo));
    }
#else
    addEchoReference (taps, level, mix);
#endif
}

/** addEchoAvx2() as plain scalar code: tap k interpolates loop[i] and
        loop[i + 1], i = ((pp + k step) >> 16) - offset, read as they lie
        (the caller keeps every pair inside the buffer). */
void addEchoAvx2Reference (const int16_t* loop, int offset, int32_t pp, int32_t step, int32_t level,
                           int16_t* mix) noexcept;

#if LUMO2_ENGINE_AVX2
/** The echo's 32 taps, tap k from the pair of neighbours at
        (pp + k step) >> 16 less `offset` in the ring (loop[i] in the pair's
        low half, loop[i + 1] in its high one, each pair one 32-bit load),
        scaled and added into the mix as addEcho() does. */
void addEchoAvx2 (const int16_t* loop, int offset, int32_t pp, int32_t step, int32_t level, int16_t* mix) noexcept;
#endif

/** steadyTaps() as plain scalar code. */
void steadyTapsReference (const int16_t* a, int32_t f, int32_t* taps) noexcept;

/** The loop's 32 taps at a steady loop length: tap j lies the fraction
        f / 2^14 (0 <= f < 2^14) of the way from a[j] to a[j + 1], times 2^14. */
[[gnu::always_inline]] inline void steadyTaps (const int16_t* __restrict a, int32_t f, int32_t* taps) noexcept
{
#if defined(__SSE2__)
    // Each tap one multiply-add of the pair (a[j], a[j + 1]) with (16384 - f, f).
    const __m128i weights = _mm_set1_epi32 ((int32_t) ((uint32_t) f << 16 | (uint32_t) (16384 - f)));
    for (int j = 0; j < 32; j += 8)
    {
        const __m128i x0 = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (a + j));
        const __m128i x1 = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (a + j + 1));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (taps + j), _mm_madd_epi16 (_mm_unpacklo_epi16 (x0, x1), weights));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (taps + j + 4),
                          _mm_madd_epi16 (_mm_unpackhi_epi16 (x0, x1), weights));
    }
#else
    steadyTapsReference (a, f, taps);
#endif
}

/** The four source levels of a block, or their steps per sample. */
struct SourceLevels
{
    int32_t osc1, osc2, ring, noise;
};

/** mixSources() as plain scalar code. */
void mixSourcesReference (const int16_t* a, const int16_t* b, const int16_t* noise, const SourceLevels& previous,
                          const SourceLevels& step, int16_t* mix) noexcept;

/** The voice's sources into its mix: the oscillators a and b, their ring
        modulation and the noise, each at a level that glides from previous
        by step a sample; each sample pair swaps its ring-modulation and
        noise terms. Levels stay below 2^31 and their top halves below 2^15,
        so every sum here fits in 32 bits. */
[[gnu::always_inline]] inline void mixSources (const int16_t* a, const int16_t* b, const int16_t* noise,
                                               const SourceLevels& previous, const SourceLevels& step,
                                               int16_t* mix) noexcept
{
#if defined(__SSE2__)
    // Eight samples at a time. The gliding levels' top halves lie within
    // -1..32767, so they and the sources pair up in pmaddwd without overflow;
    // (t >> 15) packed with saturation is the clamp of s, pmulhw the >> 16 of
    // the ring and noise products. Lanes k hold the pair-swapped k ^ 1 terms
    // where the scalar form reads them so.

    /** A level at eight samples: its 32-bit values in two vectors, moved on
            eight steps after each use. */
    struct Glide
    {
        __m128i lo, hi, eight;
        /** Sample k holds previous + (k + 1) d (modulo 2^32), or with swapped
                the value of sample k ^ 1; the multiples of d come from additions. */
        Glide (int32_t previous, int32_t d, bool swapped) noexcept
        {
            const __m128i one = _mm_set1_epi32 (d), two = _mm_add_epi32 (one, one), four = _mm_add_epi32 (two, two);
            __m128i steps =
                _mm_unpacklo_epi64 (_mm_unpacklo_epi32 (one, two), _mm_unpacklo_epi32 (_mm_add_epi32 (two, one), four));
            if (swapped)
                steps = _mm_shuffle_epi32 (steps, _MM_SHUFFLE (2, 3, 0, 1));
            lo = _mm_add_epi32 (_mm_set1_epi32 (previous), steps);
            hi = _mm_add_epi32 (lo, four);
            eight = _mm_add_epi32 (four, four);
        }
        __m128i next() noexcept
        {
            const __m128i top = _mm_packs_epi32 (_mm_srai_epi32 (lo, 16), _mm_srai_epi32 (hi, 16));
            lo = _mm_add_epi32 (lo, eight);
            hi = _mm_add_epi32 (hi, eight);
            return top;
        }
    };
    Glide g1 (previous.osc1, step.osc1, false), g2 (previous.osc2, step.osc2, false);
    Glide gR (previous.ring, step.ring, false), gN (previous.noise, step.noise, true);
    auto swapPairs = [] (__m128i x)
    { return _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (x, _MM_SHUFFLE (2, 3, 0, 1)), _MM_SHUFFLE (2, 3, 0, 1)); };
    for (int k = 0; k < 32; k += 8)
    {
        const __m128i va = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (a + k));
        const __m128i vb = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (b + k));
        const __m128i vn = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (noise + k));
        const __m128i A1 = g1.next(), A2 = g2.next(), R = gR.next(), N = gN.next();
        const __m128i ring16 = swapPairs (_mm_mulhi_epi16 (va, vb));
        const __m128i noise16 = _mm_mulhi_epi16 (swapPairs (vn), N);
        const __m128i ringLo = _mm_mullo_epi16 (R, ring16), ringHi = _mm_mulhi_epi16 (R, ring16);
        const __m128i tLo = _mm_add_epi32 (_mm_madd_epi16 (_mm_unpacklo_epi16 (A1, A2), _mm_unpacklo_epi16 (va, vb)),
                                           _mm_unpacklo_epi16 (ringLo, ringHi));
        const __m128i tHi = _mm_add_epi32 (_mm_madd_epi16 (_mm_unpackhi_epi16 (A1, A2), _mm_unpackhi_epi16 (va, vb)),
                                           _mm_unpackhi_epi16 (ringLo, ringHi));
        const __m128i s16 = _mm_packs_epi32 (_mm_srai_epi32 (tLo, 15), _mm_srai_epi32 (tHi, 15));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (mix + k), _mm_adds_epi16 (s16, noise16));
    }
#else
    mixSourcesReference (a, b, noise, previous, step, mix);
#endif
}
} // namespace SynthVoiceKernels
