#include "audio/engine/MasterLimiter.h"

#if LUMO2_ENGINE_AVX2
    #include <immintrin.h>
#endif

namespace
{
using EngineMath::clampValue;
using MasterLimiter::followEnvelope;
using MasterLimiter::limiterGain;
} // namespace

#if LUMO2_ENGINE_AVX2
namespace
{
    #define LUMO2_AVX2 __attribute__ ((target ("avx2")))

/** Both sides of four frames clamped to 27 bits and times 32. */
LUMO2_AVX2 inline __m256i scaledSides (const int32_t* frames) noexcept
{
    const __m256i x = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (frames));
    return _mm256_slli_epi32 (
        _mm256_min_epi32 (_mm256_max_epi32 (x, _mm256_set1_epi32 (-(1 << 26))), _mm256_set1_epi32 ((1 << 26) - 1)), 5);
}

/** limitStereo's first pass: each frame's mag (sat32 (a + b)), twice. */
LUMO2_AVX2 void stereoMagnitudes (const int32_t* frames, int32_t* magnitudes) noexcept
{
    for (int k = 0; k < 64; k += 8)
    {
        const __m256i x = scaledSides (frames + k);
        const __m256i y = _mm256_shuffle_epi32 (x, _MM_SHUFFLE (2, 3, 0, 1));
        const __m256i sum = _mm256_add_epi32 (x, y);
        // An overflowed sum has the sign both sides share and it lacks.
        const __m256i overflow =
            _mm256_srai_epi32 (_mm256_and_si256 (_mm256_xor_si256 (x, sum), _mm256_xor_si256 (y, sum)), 31);
        const __m256i saturated = _mm256_xor_si256 (_mm256_srai_epi32 (x, 31), _mm256_set1_epi32 (INT32_MAX));
        const __m256i s = _mm256_blendv_epi8 (sum, saturated, overflow);
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (magnitudes + k),
                             _mm256_xor_si256 (s, _mm256_srai_epi32 (s, 31)));
    }
}

/** limiterGain's gains from the envelopes, which lie in [0, 2^31): the
        excess over the threshold and the gain fit in 32 bits. */
LUMO2_AVX2 void limiterGains (const int32_t* envelopes, int32_t threshold, int32_t* gains) noexcept
{
    const __m256i t = _mm256_set1_epi32 (threshold);
    const __m256i top = _mm256_set1_epi32 ((int32_t) (0x80000000u - (uint32_t) threshold));
    for (int k = 0; k < 32; k += 8)
    {
        const __m256i e = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (envelopes + k));
        const __m256i over = _mm256_min_epi32 (_mm256_max_epi32 (_mm256_sub_epi32 (e, t), _mm256_setzero_si256()),
                                               _mm256_set1_epi32 ((1 << 30) - 1));
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (gains + k),
                             _mm256_srli_epi32 (_mm256_sub_epi32 (top, over), 16));
    }
}

/** limitStereo's last pass: clamp29 ((side x g) >> 16) x 4 with each
        frame's gain, 0 <= g < 2^15. With side = 2^16 h + l (l unsigned),
        (side x g) >> 16 is h x g + ((l x g) >> 16): pmaddwd and pmulhuw. */
LUMO2_AVX2 void applyGains (int32_t* frames, const int32_t* gains) noexcept
{
    const __m256i pairs = _mm256_setr_epi32 (0, 0, 1, 1, 2, 2, 3, 3);
    for (int k = 0; k < 64; k += 8)
    {
        const __m256i x = scaledSides (frames + k);
        const __m256i g = _mm256_permutevar8x32_epi32 (
            _mm256_castsi128_si256 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (gains + k / 2))), pairs);
        const __m256i product =
            _mm256_add_epi32 (_mm256_madd_epi16 (x, _mm256_slli_epi32 (g, 16)), _mm256_mulhi_epu16 (x, g));
        const __m256i clamped = _mm256_min_epi32 (_mm256_max_epi32 (product, _mm256_set1_epi32 (-(1 << 29))),
                                                  _mm256_set1_epi32 ((1 << 29) - 1));
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (frames + k), _mm256_slli_epi32 (clamped, 2));
    }
}

    #undef LUMO2_AVX2
} // namespace
#endif

void MasterLimiter::limitStereoReference (StereoBlock32& mix, int16_t limiterThreshold, int32_t& envelopeInOut) noexcept
{
    const int64_t threshold = (int64_t) limiterThreshold * 32768;
    int32_t envelope = envelopeInOut;
    for (auto& frame : mix)
    {
        const int64_t a = (int64_t) clampValue<int32_t> (frame[0], -(1 << 26), (1 << 26) - 1) * 32;
        const int64_t b = (int64_t) clampValue<int32_t> (frame[1], -(1 << 26), (1 << 26) - 1) * 32;
        const int32_t s = (int32_t) clampValue<int64_t> (a + b, INT32_MIN, INT32_MAX);
        const int64_t g = limiterGain (EngineMath::mag (s), envelope, threshold);
        frame[0] = (int32_t) clampValue<int64_t> ((a * g) >> 16, -(1 << 29), (1 << 29) - 1) * 4;
        frame[1] = (int32_t) clampValue<int64_t> ((b * g) >> 16, -(1 << 29), (1 << 29) - 1) * 4;
    }
    envelopeInOut = envelope;
}

void MasterLimiter::limitStereo (StereoBlock32& mix, int16_t limiterThreshold, int32_t& envelopeInOut) noexcept
{
#if LUMO2_ENGINE_AVX2
    // A positive threshold keeps every gain below 2^15, as applyGains needs.
    if (limiterThreshold > 0 && EngineMath::cpuHasAvx2())
    {
        const int64_t threshold = (int64_t) limiterThreshold * 32768;
        int32_t envelope = envelopeInOut;
        // The envelope frame by frame, then the gains from it side by side.
        int32_t magnitudes[64], envelopes[32], gains[32];
        stereoMagnitudes (&mix[0][0], magnitudes);
    #pragma GCC unroll 32
        for (int k = 0; k < 32; ++k)
        {
            followEnvelope (magnitudes[2 * k], envelope);
            envelopes[k] = envelope;
        }
        limiterGains (envelopes, (int32_t) threshold, gains);
        applyGains (&mix[0][0], gains);
        envelopeInOut = envelope;
        return;
    }
#endif
    limitStereoReference (mix, limiterThreshold, envelopeInOut);
}
