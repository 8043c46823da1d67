/*
 * Doubles the rate of 16-sample effect rows by linear interpolation, scales the 32 results by a
 * gain that slides from the last block's value to the new one, and adds them into the 32 stereo
 * frames of the mix. The gain and the last input sample carry over from call to call, so an
 * EffectReturn must get its blocks in order and once each. Two returns can also be folded into a
 * single pass over the mix, with the AVX2 build chosen at run time. The vector and scalar routes
 * give the same integers.
 */
#include "audio/engine/EffectReturn.h"

#include "audio/engine/EngineMath.h"

#include <algorithm>

#if defined(__SSE2__)
    #include <emmintrin.h>
#endif

namespace
{
/** Each sample q followed by o becomes q - t and o + t, t = (q - o + 2) >> 2. */
template <bool plain>
[[gnu::always_inline]] inline void upsample (const int16_t* o, int16_t previous, int16_t* out) noexcept
{
#if defined(__SSE2__)
    // The difference q - o can need 17 bits, which a 16-bit lane would wrap, so the quarters are
    // taken before subtracting. With q = 7 and o = 2, qa - oa = 1 and (3 - 2 + 2) >> 2 = 0, so t =
    // 1, just as (7 - 2 + 2) >> 2 gives.
    if constexpr (! plain)
    {
        // t from quarters in 16 bits: with q = 4 qa + qb and o = 4 oa + ob
        // (qb, ob in 0..3), t = qa - oa + ((qb - ob + 2) >> 2).
        const __m128i o0 = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (o));
        const __m128i o1 = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (o + 8));
        // Shifting up one lane sets each sample beside its predecessor. Lane 0 takes the sample
        // carried from the last block, and lane 0 of q1 takes the last sample of o0.
        const __m128i q0 = _mm_insert_epi16 (_mm_slli_si128 (o0, 2), previous, 0);
        const __m128i q1 = _mm_or_si128 (_mm_slli_si128 (o1, 2), _mm_srli_si128 (o0, 14));
        const __m128i three = _mm_set1_epi16 (3), two = _mm_set1_epi16 (2);
        const __m128i os[2] = { o0, o1 }, qs[2] = { q0, q1 };
        for (int h = 0; h < 2; ++h)
        {
            const __m128i q = qs[h], x = os[h];
            const __m128i low = _mm_add_epi16 (_mm_sub_epi16 (_mm_and_si128 (q, three), _mm_and_si128 (x, three)), two);
            const __m128i t =
                _mm_add_epi16 (_mm_sub_epi16 (_mm_srai_epi16 (q, 2), _mm_srai_epi16 (x, 2)), _mm_srai_epi16 (low, 2));
            const __m128i first = _mm_sub_epi16 (q, t), second = _mm_add_epi16 (x, t);
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + 16 * h), _mm_unpacklo_epi16 (first, second));
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + 16 * h + 8), _mm_unpackhi_epi16 (first, second));
        }
        return;
    }
#endif
    for (int j = 0; j < 16; ++j)
    {
        // Each pair lies between the previous sample and the current one, so the output trails the
        // input by one sample. For q = 100 and o = 0, t = 102 >> 2 = 25 and the pair is 75, 25.
        // Both results stay between q and o, so the casts lose nothing.
        const int32_t q = j == 0 ? previous : o[j - 1];
        const int32_t t = (q - o[j] + 2) >> 2;
        out[2 * j] = (int16_t) (q - t);
        out[2 * j + 1] = (int16_t) (o[j] + t);
    }
}

void addRows (StereoBlock32& mix, const int16_t* left, const int16_t* right, const int16_t* g) noexcept
{
    // The product of two 16-bit values fits in 32 bits and is added at full scale, with no shift
    // down.
    for (int k = 0; k < 32; ++k)
    {
        mix[k][0] = EngineMath::wrapAdd (mix[k][0], left[k] * g[k]);
        mix[k][1] = EngineMath::wrapAdd (mix[k][1], right[k] * g[k]);
    }
}
} // namespace

// Needs 16 samples in left, and in right unless it is null. It advances the carried state, so it
// must run once per block. With right null, last[1] stays as it was.
template <bool plain>
[[gnu::always_inline]] inline const int16_t* EffectReturn::begin (const int16_t* left, const int16_t* right,
                                                                  int16_t gain, int16_t (&up)[2][32],
                                                                  int16_t* gains) noexcept
{
    upsample<plain> (left, last[0], up[0]);
    if (right != nullptr)
        upsample<plain> (right, last[1], up[1]);
    // Each frame moves 1/32 of the way in 16.16 fixed point, as << 11 is 65536 / 32. From 0 to 64
    // the gains run 2, 4, 6 and so on; frame 31 lands exactly on 64, where the next block starts.
    const int32_t g0 = previousGain;
    // The ramped gain lies between the two gains, so it fits in 16 bits.
    if (gain == g0)
        std::fill (gains, gains + 32, gain);
    else
        for (int k = 0; k < 32; ++k)
            gains[k] = (int16_t) (((g0 << 16) + (k + 1) * ((gain - g0) << 11)) >> 16);
    // The carried values may change only now, after the upsampling and the ramp have used the old
    // ones.
    previousGain = gain;
    last[0] = left[15];
    if (right != nullptr)
        last[1] = right[15];
    return up[right != nullptr ? 1 : 0];
}

void EffectReturn::add (StereoBlock32& mix, const int16_t* left, const int16_t* right, int16_t gain) noexcept
{
    int16_t up[2][32];
    alignas (16) int16_t g[32];
    const int16_t* r = begin<false> (left, right, gain, up, g);
#if defined(__SSE2__)
    // Its products with the 16-bit samples are pmullw / pmulhw pairs; the
    // words interleaved (left, right) per frame come out widened in the mix's
    // order.
    int32_t* out = &mix[0][0];
    for (int k = 0; k < 32; k += 8)
    {
        // The aligned load holds because g is aligned to 16 bytes and k moves in steps of 16
        // bytes.
        const __m128i gk = _mm_load_si128 (reinterpret_cast<const __m128i*> (g + k));
        const __m128i l = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (up[0] + k));
        const __m128i rr = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (r + k));
        const __m128i samples[2] = { _mm_unpacklo_epi16 (l, rr), _mm_unpackhi_epi16 (l, rr) };
        // Each gain is doubled so that the left and right samples of one frame meet the same gain.
        const __m128i gains[2] = { _mm_unpacklo_epi16 (gk, gk), _mm_unpackhi_epi16 (gk, gk) };
        for (int h = 0; h < 2; ++h)
        {
            const __m128i lo = _mm_mullo_epi16 (samples[h], gains[h]), hi = _mm_mulhi_epi16 (samples[h], gains[h]);
            // Interleaving the low and high halves rebuilds whole signed 32-bit products, two
            // frames to a register.
            const __m128i products[2] = { _mm_unpacklo_epi16 (lo, hi), _mm_unpackhi_epi16 (lo, hi) };
            for (int q = 0; q < 2; ++q)
            {
                // The offset is twice the frame number k + 4h + 2q: for k = 8, h = 1, q = 1 it is
                // 28, the left word of frame 14.
                __m128i* m = reinterpret_cast<__m128i*> (out + 2 * k + 8 * h + 4 * q);
                _mm_storeu_si128 (m, _mm_add_epi32 (_mm_loadu_si128 (m), products[q]));
            }
        }
    }
#else
    addRows (mix, up[0], r, g);
#endif
}

void EffectReturn::addReference (StereoBlock32& mix, const int16_t* left, const int16_t* right, int16_t gain) noexcept
{
    int16_t up[2][32], g[32];
    // The order in which the arguments are evaluated does not matter: up[0] and g are passed as
    // pointers, and begin() has filled both before addRows() reads them.
    addRows (mix, up[0], begin<true> (left, right, gain, up, g), g);
}

[[gnu::always_inline]] inline void EffectReturn::mixStereoAndMono (StereoBlock32& mix, EffectReturn& stereo,
                                                                   const int16_t* left, const int16_t* right,
                                                                   int16_t stereoGain, EffectReturn& mono,
                                                                   const int16_t* m, int16_t monoGain) noexcept
{
#if defined(__SSE2__)
    // Each side's two products as one pmaddwd of (side, mono) with (stereo
    // gain, mono gain): their sum modulo 2^32 is what the two adds leave.
    int16_t up[2][32], upMono[2][32];
    alignas (16) int16_t g[32], gMono[32];
    const int16_t* upRight = stereo.begin<false> (left, right, stereoGain, up, g);
    mono.begin<false> (m, nullptr, monoGain, upMono, gMono);
    int32_t* out = &mix[0][0];
    for (int k = 0; k < 32; k += 8)
    {
        const __m128i l = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (up[0] + k));
        const __m128i r = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (upRight + k));
        const __m128i x = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (upMono[0] + k));
        const __m128i gs = _mm_load_si128 (reinterpret_cast<const __m128i*> (g + k));
        const __m128i gm = _mm_load_si128 (reinterpret_cast<const __m128i*> (gMono + k));
        const __m128i gains[2] = { _mm_unpacklo_epi16 (gs, gm), _mm_unpackhi_epi16 (gs, gm) };
        // One lane takes side x stereo gain + mono x mono gain: a side of 100 at gain 3 and a mono
        // of 50 at gain 2 give 400.
        const __m128i lefts[2] = { _mm_madd_epi16 (_mm_unpacklo_epi16 (l, x), gains[0]),
                                   _mm_madd_epi16 (_mm_unpackhi_epi16 (l, x), gains[1]) };
        const __m128i rights[2] = { _mm_madd_epi16 (_mm_unpacklo_epi16 (r, x), gains[0]),
                                    _mm_madd_epi16 (_mm_unpackhi_epi16 (r, x), gains[1]) };
        for (int h = 0; h < 2; ++h)
        {
            // The left and right sums sit in separate registers, so they are interleaved into the
            // mix's left, right order before the add.
            const __m128i frames[2] = { _mm_unpacklo_epi32 (lefts[h], rights[h]),
                                        _mm_unpackhi_epi32 (lefts[h], rights[h]) };
            for (int q = 0; q < 2; ++q)
            {
                __m128i* p = reinterpret_cast<__m128i*> (out + 2 * k + 8 * h + 4 * q);
                _mm_storeu_si128 (p, _mm_add_epi32 (_mm_loadu_si128 (p), frames[q]));
            }
        }
    }
#else
    stereo.add (mix, left, right, stereoGain);
    mono.add (mix, m, nullptr, monoGain);
#endif
}

#if LUMO2_ENGINE_AVX2
// May be called only on a CPU with AVX2. The shared body is inlined here so that it is compiled
// for this target.
__attribute__ ((target ("avx2"))) void EffectReturn::mixStereoAndMonoAvx2 (StereoBlock32& mix, EffectReturn& stereo,
                                                                           const int16_t* left, const int16_t* right,
                                                                           int16_t stereoGain, EffectReturn& mono,
                                                                           const int16_t* m, int16_t monoGain) noexcept
{
    mixStereoAndMono (mix, stereo, left, right, stereoGain, mono, m, monoGain);
}
#endif

void EffectReturn::addStereoAndMono (StereoBlock32& mix, EffectReturn& stereo, const int16_t* left,
                                     const int16_t* right, int16_t stereoGain, EffectReturn& mono, const int16_t* m,
                                     int16_t monoGain) noexcept
{
#if LUMO2_ENGINE_AVX2
    if (EngineMath::cpuHasAvx2())
    {
        mixStereoAndMonoAvx2 (mix, stereo, left, right, stereoGain, mono, m, monoGain);
        return;
    }
#endif
    mixStereoAndMono (mix, stereo, left, right, stereoGain, mono, m, monoGain);
}
