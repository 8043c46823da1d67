#include "audio/engine/SynthVoiceKernels.h"

#include "audio/engine/SynthVoice.h"

#if LUMO2_ENGINE_AVX2
namespace
{
/** addEchoAvx2()'s work once it knows where the pairs come from: tap k
        from the pair at (p + k step) >> 16 less `shift`, gathered, or where
        `near`, from base + k or base + k + 1, whichever bit 16 of p (against
        the sign bits of `parity`) picks, from contiguous loads. A tap
        v = a (65536 - f) + b f is a 2^16 + (b - a) f, whose product may wrap
        but whose sum is v. */
template <bool near>
[[gnu::always_inline]] __attribute__ ((target ("avx2"))) inline void echoLanes (const int16_t* loop, int base,
                                                                                __m256i p, __m256i parity,
                                                                                __m256i shift, __m256i eight,
                                                                                int32_t level, int16_t* mix) noexcept
{
    const __m256i low = _mm256_set1_epi32 (65535);
    // addEcho()'s scaling, eight taps a vector, and its saturating add, sixteen.
    const __m256i upper = _mm256_set1_epi32 (level << 16), lower = _mm256_set1_epi32 (level),
                  round = _mm256_set1_epi32 (1 << 15);
    __m256i scaled[2];
    for (int k = 0; k < 32; k += 8)
    {
        __m256i a, b;
        if constexpr (near)
        {
            const int16_t* at = loop + base + k;
            const __m256i x0 = _mm256_cvtepi16_epi32 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (at)));
            const __m256i x1 = _mm256_cvtepi16_epi32 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (at + 1)));
            const __m256i x2 = _mm256_cvtepi16_epi32 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (at + 2)));
            const __m256 ahead = _mm256_castsi256_ps (_mm256_xor_si256 (_mm256_slli_epi32 (p, 15), parity));
            a = _mm256_castps_si256 (_mm256_blendv_ps (_mm256_castsi256_ps (x0), _mm256_castsi256_ps (x1), ahead));
            b = _mm256_castps_si256 (_mm256_blendv_ps (_mm256_castsi256_ps (x1), _mm256_castsi256_ps (x2), ahead));
        }
        else
        {
            const __m256i index = _mm256_sub_epi32 (_mm256_srai_epi32 (p, 16), shift);
            const __m256i pair = _mm256_i32gather_epi32 (reinterpret_cast<const int*> (loop), index, 2);
            a = _mm256_srai_epi32 (_mm256_slli_epi32 (pair, 16), 16);
            b = _mm256_srai_epi32 (pair, 16);
        }
        const __m256i v = _mm256_add_epi32 (_mm256_slli_epi32 (a, 16),
                                            _mm256_mullo_epi32 (_mm256_sub_epi32 (b, a), _mm256_and_si256 (p, low)));
        const __m256i sum = _mm256_add_epi32 (_mm256_madd_epi16 (v, upper), _mm256_mulhi_epu16 (v, lower));
        scaled[(k >> 3) & 1] = _mm256_srai_epi32 (_mm256_add_epi32 (sum, round), 16);
        p = _mm256_add_epi32 (p, eight);
        if ((k & 8) != 0)
        {
            const __m256i echo =
                _mm256_permute4x64_epi64 (_mm256_packs_epi32 (scaled[0], scaled[1]), _MM_SHUFFLE (3, 1, 2, 0));
            int16_t* m = mix + k - 8;
            _mm256_storeu_si256 (reinterpret_cast<__m256i*> (m),
                                 _mm256_adds_epi16 (_mm256_loadu_si256 (reinterpret_cast<const __m256i*> (m)), echo));
        }
    }
}
} // namespace
#endif

namespace SynthVoiceKernels
{
void addEchoReference (const int32_t* taps, int32_t level, int16_t* mix) noexcept
{
    int16_t echo[32];
    for (int k = 0; k < 32; ++k)
        echo[k] = (int16_t) (((int64_t) taps[k] * level + (1LL << 31)) >> 32);
    EngineMath::addSaturated32Reference (mix, echo);
}

void addEchoAvx2Reference (const int16_t* loop, int offset, int32_t pp, int32_t step, int32_t level,
                           int16_t* mix) noexcept
{
    int32_t taps[32];
    for (int k = 0; k < 32; ++k)
    {
        const int i = (pp >> 16) - offset;
        const int32_t f = pp & 65535;
        taps[k] = (int32_t) loop[i] * (65536 - f) + (int32_t) loop[i + 1] * f;
        pp += step;
    }
    addEchoReference (taps, level, mix);
}

#if LUMO2_ENGINE_AVX2
__attribute__ ((target ("avx2"))) void addEchoAvx2 (const int16_t* loop, int offset, int32_t pp, int32_t step,
                                                    int32_t level, int16_t* mix) noexcept
{
    const __m256i p =
        _mm256_add_epi32 (_mm256_set1_epi32 (pp),
                          _mm256_mullo_epi32 (_mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32 (step)));
    const __m256i eight = _mm256_set1_epi32 (8 * step);
    // Where the tap moves by one sample per sample give or take less than
    // one over the block, tap k's pair starts at base + k or base + k + 1:
    // two neighbouring pairs from contiguous loads, one chosen per lane.
    const int drift = step - 65536;
    const int first = (pp >> 16) - offset, below = drift < 0 ? 1 : 0, base = first - below;
    // Lane l of a vector k..k + 7 takes the later pair where
    // (p >> 16) - ((pp >> 16) - below + k + l) is 1, that is (k being even)
    // where its lowest bit differs from that of (pp >> 16) - below + l.
    const __m256i parity = _mm256_slli_epi32 (
        _mm256_add_epi32 (_mm256_set1_epi32 ((pp >> 16) - below), _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7)), 31);
    const __m256i shift = _mm256_set1_epi32 (offset);
    if (drift > -2114 && drift < 2114 && base >= 0 && base + 34 <= SynthVoice::ringSize)
        echoLanes<true> (loop, base, p, parity, shift, eight, level, mix);
    else
        echoLanes<false> (loop, base, p, parity, shift, eight, level, mix);
}
#endif

void steadyTapsReference (const int16_t* a, int32_t f, int32_t* taps) noexcept
{
    for (int j = 0; j < 32; ++j)
        taps[j] = a[j] * (16384 - f) + a[j + 1] * f;
}

void mixSourcesReference (const int16_t* a, const int16_t* b, const int16_t* noise, const SourceLevels& previous,
                          const SourceLevels& step, int16_t* mix) noexcept
{
    int32_t ringTerm[32], noiseTerm[32];
    for (int k = 0; k < 32; ++k)
    {
        ringTerm[k] = ((int32_t) a[k ^ 1] * b[k ^ 1]) >> 16;
        noiseTerm[k] = (noise[k ^ 1] * (int32_t) (int16_t) ((previous.noise + ((k ^ 1) + 1) * step.noise) >> 16)) >> 16;
    }
    for (int k = 0; k < 32; ++k)
    {
        const int32_t A1 = (int16_t) ((previous.osc1 + (k + 1) * step.osc1) >> 16);
        const int32_t A2 = (int16_t) ((previous.osc2 + (k + 1) * step.osc2) >> 16);
        const int32_t R = (int16_t) ((previous.ring + (k + 1) * step.ring) >> 16);
        const int32_t t = A2 * b[k] + A1 * a[k] + R * ringTerm[k];
        const int32_t s = t >= (1 << 30) ? 32767 : ((t >> 15) < -32768 ? -32768 : (t >> 15));
        mix[k] = EngineMath::saturate16 (s + noiseTerm[k]);
    }
}
} // namespace SynthVoiceKernels
