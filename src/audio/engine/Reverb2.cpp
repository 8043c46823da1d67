/*
 * Turns a mono block of 16 samples into a left and a right block through a recirculating ring.
 * Each call reads the grains and the oldest ring samples, smooths their sum in Z, writes input
 * plus that feedback over the same 16 slots, then sends two of the accumulators through the
 * all-passes. After clear() the ring takes bare input until writeIndex comes round to 0, and only
 * then is it read. writeIndex stays a multiple of 16, so no block straddles the ring's end.
 */
#include "audio/engine/Reverb2.h"

#include "audio/engine/EngineMath.h"

#include <cstring>

#if defined(__SSE2__)
    #include <emmintrin.h>
#endif

namespace
{
// Each length is at least 32 and below maxLength, so with SSE2 all four lines take the wide
// all-pass path; a longer one would be cut to 160.
const int16_t R2APDelays[4] = { 113, 151, 117, 143 };
}

Reverb2::Reverb2() noexcept
{
    const int16_t left[2] = { R2APDelays[0], R2APDelays[1] };
    const int16_t right[2] = { R2APDelays[2], R2APDelays[3] };
    allPasses[0].setLengths (left);
    allPasses[1].setLengths (right);
    clear();
}

void Reverb2::clear() noexcept
{
    for (auto& g : grains)
        g = ReverbGrain {};
    for (auto& a : allPasses)
        a.clear();
    Z = 0;
    writeIndex = 0;
    // The ring is not zeroed here: this flag keeps its old samples unread until they have been
    // overwritten.
    clearing = 1;
}

void Reverb2::setPatch (int timeByte, int dampingByte) noexcept
{
    time = (int16_t) (timeByte * 2 + 100);
    // Byte 0 gives 4092^2 >> 12 = 4088 and byte 255 gives 2052^2 >> 12 = 1028. A smaller value
    // moves Z more slowly, so the repeats lose more treble.
    const int d = 4092 - 8 * dampingByte;
    damping = (int16_t) ((d * d) >> 12);
}

void Reverb2::process (const int16_t (&in)[16], const int16_t* noiseRow0, int16_t (&left)[16],
                       int16_t (&right)[16]) noexcept
{
#if LUMO2_ENGINE_AVX2
    if (EngineMath::cpuHasAvx2())
    {
        renderAvx2 (in, noiseRow0, left, right);
        return;
    }
#endif
    render<false> (in, noiseRow0, left, right);
}

#if LUMO2_ENGINE_AVX2
__attribute__ ((target ("avx2"))) void Reverb2::renderAvx2 (const int16_t (&in)[16], const int16_t* noiseRow0,
                                                            int16_t (&left)[16], int16_t (&right)[16]) noexcept
{
    render<false> (in, noiseRow0, left, right);
}
#endif

// Forced inline so that the body takes on the instruction set of its caller; a separate copy would
// not get AVX2 encoding from renderAvx2().
template <bool plain>
[[gnu::always_inline]] inline void Reverb2::render (const int16_t (&in)[16], const int16_t* noiseRow0,
                                                    int16_t (&left)[16], int16_t (&right)[16]) noexcept
{
    const int w = writeIndex;
    if (clearing != 0)
    {
        for (int k = 0; k < 16; ++k)
        {
            ring[w + k] = in[k];
            accumulators[0][k] = accumulators[1][k] = 0;
        }
    }
    else
    {
        // Two noise words serve three grains, the third taking the middle 16 bits: words 0x1234
        // and 0x5678 give it 0x7812.
        const uint32_t u = (uint32_t) (uint16_t) noiseRow0[0] | ((uint32_t) (uint16_t) noiseRow0[1] << 16);
        grains[0].process (ring, w, accumulators[0], (uint16_t) u);
        grains[1].process (ring, w, accumulators[1], (uint16_t) (u >> 16));
        grains[2].process (ring, w, accumulators[2], (uint16_t) (u >> 8));
#if defined(__SSE2__)
        if constexpr (! plain)
        {
            // Only the feedback state runs sample by sample (its change keeps
            // the low 32 bits, which 32-bit products give); the sums before it
            // and the ring's new samples after it take the block side by side.
            // With Z = 2^16 h + l (l unsigned), (Z x time) >> 16 is
            // h x time + ((l x time) >> 16): pmaddwd and pmulhuw.
            int32_t sums[16], feedback[16];
            // The slots at w still hold the samples from 4096 ago. Both channels and the feedback
            // sum need them, so they are read before the new samples go in.
            for (int q = 0; q < 4; ++q)
            {
                const __m128i r = _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (ring + w + 4 * q));
                const __m128i a = _mm_srai_epi32 (_mm_unpacklo_epi16 (r, r), 16);
                for (int c = 0; c < 2; ++c)
                {
                    auto* acc = reinterpret_cast<__m128i*> (accumulators[c] + 4 * q);
                    _mm_storeu_si128 (acc, _mm_add_epi32 (_mm_loadu_si128 (acc), a));
                }
                const __m128i third = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (accumulators[2] + 4 * q));
                _mm_storeu_si128 (reinterpret_cast<__m128i*> (sums + 4 * q), _mm_add_epi32 (a, third));
            }
            uint32_t z = (uint32_t) Z;
            for (int k = 0; k < 16; ++k)
            {
                // Unsigned arithmetic lets the product wrap without undefined behaviour. A steady
                // sum s settles Z near -4096 s, so the feedback is about -s x time / 1024: roughly
                // -0.49 s at time 500.
                z -= (uint32_t) damping * (uint32_t) (((int32_t) z >> 12) + sums[k]);
                feedback[k] = (int32_t) z;
            }
            Z = (int32_t) z;
            // time sits in the low half of each lane for the unsigned product and in the high half
            // for the signed one. This holds only while time is not negative.
            const __m128i timeLow = _mm_set1_epi32 (time), timeHigh = _mm_set1_epi32 (time << 16);
            for (int h = 0; h < 2; ++h)
            {
                __m128i y[2];
                const __m128i x = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (in + 8 * h));
                const __m128i x32[2] = { _mm_srai_epi32 (_mm_unpacklo_epi16 (x, x), 16),
                                         _mm_srai_epi32 (_mm_unpackhi_epi16 (x, x), 16) };
                for (int q = 0; q < 2; ++q)
                {
                    const __m128i f = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (feedback + 8 * h + 4 * q));
                    const __m128i scaled = _mm_add_epi32 (_mm_madd_epi16 (f, timeHigh), _mm_mulhi_epu16 (f, timeLow));
                    // The shift by 6 after the earlier 16 makes the scalar path's 22, and the pack
                    // below saturates to 16 bits.
                    y[q] = _mm_add_epi32 (x32[q], _mm_srai_epi32 (scaled, 6));
                }
                _mm_storeu_si128 (reinterpret_cast<__m128i*> (ring + w + 8 * h), _mm_packs_epi32 (y[0], y[1]));
            }
        }
        else
#endif
            for (int k = 0; k < 16; ++k)
            {
                const int32_t a = ring[w + k];
                accumulators[0][k] += a;
                accumulators[1][k] += a;
                const int64_t change = (int64_t) damping * ((int64_t) (Z >> 12) + a + accumulators[2][k]);
                Z = (int32_t) (uint32_t) ((int64_t) Z - change);
                ring[w + k] = EngineMath::saturate16 (in[k] + (((int64_t) Z * time) >> 22));
            }
    }
    // Only the block at 0 has a mirror past the end, so the copy is refreshed just when that block
    // changes.
    if (w == 0)
        std::memcpy (ring + ringSize, ring, 16 * sizeof (int16_t));
    writeIndex = (uint16_t) ((w + 16) & (ringSize - 1));
    if (writeIndex == 0)
        clearing = 0;
    allPasses[0].process (accumulators[0], left);
    allPasses[1].process (accumulators[1], right);
}

void Reverb2::processReference (const int16_t (&in)[16], const int16_t* noiseRow0, int16_t (&left)[16],
                                int16_t (&right)[16]) noexcept
{
    // Only the feedback loop becomes scalar; the grains and all-passes still go through their own
    // process().
    render<true> (in, noiseRow0, left, right);
}
