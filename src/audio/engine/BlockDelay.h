#pragma once

#include "audio/engine/EngineMath.h"

#include <cstdint>

#if defined(__SSE2__)
    #include <emmintrin.h>
#endif

/** The mono send delay at 24 kHz. Its line stores 768 blocks of 16 samples in
    block floating point (8-bit mantissas with one shift per block); the
    repeats pass a low-pass and a low-cut filter and feed back. */
struct BlockDelay
{
    static constexpr int numBlocks = 768;

    int8_t mantissas[numBlocks][16] = {};
    uint8_t shifts[numBlocks] = {};
    int16_t readDistance = 384;
    int16_t writeBlock = 0;
    uint8_t wrapped = 0;
    int16_t quietBlocks = 12288;
    int16_t feedbackGain = 0;
    int32_t lowpass = 0;
    int32_t highpass = 0;
    int feedbackByte = 0, lowCutByte = 0, lowPassByte = 0;

    /** Read distance and filter settings from the mixer's delay bytes and the song tempo. */
    void setPatch (int timeByte, int lowCut, int lowPass, int feedback, int tempoSync, float tempo) noexcept;
    /** The read distance L for these settings (the delay repeats after 768 - L blocks). */
    static int16_t distanceFor (int timeByte, int tempoSync, float tempo) noexcept;
    /** Filters, write position and feedback back to rest; the stored blocks stay. */
    void reset() noexcept;
    /** One 16-sample block: in is the send, out the delayed return. */
    void process (const int16_t (&in)[16], int16_t (&out)[16]) noexcept;

    /** The return's filtered samples saturated to 16 bits. */
    [[gnu::always_inline]] static void saturateReturn (const int32_t (&shifted)[16], int16_t (&out)[16]) noexcept
    {
#if defined(__SSE2__)
        for (int k = 0; k < 16; k += 8)
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + k),
                              _mm_packs_epi32 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (shifted + k)),
                                               _mm_loadu_si128 (reinterpret_cast<const __m128i*> (shifted + k + 4))));
#else
        saturateReturnReference (shifted, out);
#endif
    }

    /** The block the line stores: the send plus the fed-back repeat
        (out x gain) >> 14, saturated, as 8-bit mantissas with one shift.
        Returns the block's peak magnitude. */
    [[gnu::always_inline]] static int32_t encodeBlock (const int16_t (&in)[16], const int16_t (&out)[16],
                                                       int16_t feedbackGain, int8_t (&mantissas)[16],
                                                       uint8_t& shiftOut) noexcept
    {
#if defined(__SSE2__)
        // The sums (the product in 32 bits), their peak magnitude, and the
        // mantissas, side by side.
        const __m128i gain = _mm_set1_epi16 (feedbackGain);
        __m128i d[2], peak = _mm_setzero_si128();
        for (int h = 0; h < 2; ++h)
        {
            const __m128i o = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (out + 8 * h));
            const __m128i x = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (in + 8 * h));
            const __m128i lo = _mm_mullo_epi16 (o, gain), hi = _mm_mulhi_epi16 (o, gain);
            const __m128i sum0 = _mm_add_epi32 (_mm_srai_epi32 (_mm_unpacklo_epi16 (x, x), 16),
                                                _mm_srai_epi32 (_mm_unpacklo_epi16 (lo, hi), 14));
            const __m128i sum1 = _mm_add_epi32 (_mm_srai_epi32 (_mm_unpackhi_epi16 (x, x), 16),
                                                _mm_srai_epi32 (_mm_unpackhi_epi16 (lo, hi), 14));
            d[h] = _mm_packs_epi32 (sum0, sum1);
            peak = _mm_max_epi16 (peak, _mm_xor_si128 (d[h], _mm_srai_epi16 (d[h], 15)));
        }
        peak = _mm_max_epi16 (peak, _mm_shuffle_epi32 (peak, _MM_SHUFFLE (1, 0, 3, 2)));
        peak = _mm_max_epi16 (peak, _mm_shuffle_epi32 (peak, _MM_SHUFFLE (2, 3, 0, 1)));
        peak = _mm_max_epi16 (peak, _mm_shufflelo_epi16 (peak, _MM_SHUFFLE (2, 3, 0, 1)));
        const int32_t m = _mm_cvtsi128_si32 (peak) & 0xFFFF;
        const int b = m > 1 ? 31 - __builtin_clz ((uint32_t) m) : 0;
        const int shift = b > 6 ? b - 6 : 0;
        shiftOut = (uint8_t) shift;
        const __m128i round = _mm_set1_epi32 (128 >> (8 - shift)), count = _mm_cvtsi32_si128 (shift);
        __m128i words[2];
        for (int h = 0; h < 2; ++h)
        {
            const __m128i lo =
                _mm_sra_epi32 (_mm_add_epi32 (_mm_srai_epi32 (_mm_unpacklo_epi16 (d[h], d[h]), 16), round), count);
            const __m128i hi =
                _mm_sra_epi32 (_mm_add_epi32 (_mm_srai_epi32 (_mm_unpackhi_epi16 (d[h], d[h]), 16), round), count);
            words[h] = _mm_packs_epi32 (lo, hi);
        }
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (mantissas), _mm_packs_epi16 (words[0], words[1]));
        return m;
#else
        return encodeBlockReference (in, out, feedbackGain, mantissas, shiftOut);
#endif
    }

    /** saturateReturn() and encodeBlock() as plain scalar code: targets
        without SSE2 run them, and the kernel tests hold the vector copies
        to them. */
    static void saturateReturnReference (const int32_t (&shifted)[16], int16_t (&out)[16]) noexcept;
    static int32_t encodeBlockReference (const int16_t (&in)[16], const int16_t (&out)[16], int16_t feedbackGain,
                                         int8_t (&mantissas)[16], uint8_t& shiftOut) noexcept;
};
