#pragma once

#include "audio/sampling/RefCountedBuffer16.h"

#include <cstdint>

#if defined(__SSE2__)
    #include <immintrin.h>
#endif

/** Float samples to the engine's 16-bit slot data and back. */
namespace SampleConversion
{
/** trunc (x * 32768 + 0.5), saturated to -32768..32767; 0 for a value
        that is not a number. */
inline int16_t toSample16 (float x) noexcept
{
    const float v = x * 32768.0f + 0.5f;
    if (v != v)
        return 0;
    if (v >= 32767.0f)
        return 32767;
    if (v <= -32768.0f)
        return -32768;
    return (int16_t) (int) v;
}

/** toSample16 of each of the count samples. */
inline RefCountedBuffer16::Ptr toBuffer16 (const float* samples, uint32_t count)
{
    RefCountedBuffer16::Ptr buffer = new RefCountedBuffer16 (count, RefCountedBuffer16::Unset {});
    int16_t* out = buffer->data.get();
    uint32_t i = 0;
#if defined(__SSE2__)
    // Clamping to the 16-bit range before truncating gives the same
    // values as the saturation above, eight samples at a time; a value
    // that is not a number is cleared first.
    const __m128 scale = _mm_set1_ps (32768.0f), offset = _mm_set1_ps (0.5f);
    const __m128 low = _mm_set1_ps (-32768.0f), high = _mm_set1_ps (32767.0f);
    const auto convert = [&] (const float* x) noexcept
    {
        __m128 v = _mm_add_ps (_mm_mul_ps (_mm_loadu_ps (x), scale), offset);
        v = _mm_and_ps (v, _mm_cmpord_ps (v, v));
        return _mm_cvttps_epi32 (_mm_min_ps (_mm_max_ps (v, low), high));
    };
    for (; i + 8 <= count; i += 8)
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + i),
                          _mm_packs_epi32 (convert (samples + i), convert (samples + i + 4)));
#endif
    for (; i < count; ++i)
        out[i] = toSample16 (samples[i]);
    return buffer;
}

inline float toFloat (int16_t v) noexcept
{
    return (float) v / 32768.0f;
}
} // namespace SampleConversion
