#include "audio/engine/ResonantFilter.h"

#include "audio/engine/EngineMath.h"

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
    int32_t K = oldResonance * 65536;
    for (int k = 0; k < 32; ++k)
    {
        G += gStep;
        K += kStep;
        const int32_t g = G >> 16;
        const int32_t x = EngineMath::clampValue<int32_t> (in[k] - (z >> 15), -32768, 32767);
        int32_t core;
        if constexpr (highPass)
        {
            core = x * 17408 - m32 (x * 32768, K);
        }
        else
        {
            z = EngineMath::wrapAdd (z, g * x);
            core = (z >> 1) + (z >> 5) - m32 (z, K);
        }
        const int32_t t = m32 (y, K);
        int64_t f = 2 * (int64_t) t - m32 (G, t) - m32 (w, K);
        f = EngineMath::clampValue<int64_t> (f, -(1LL << 27), (1LL << 27) - 1);
        w = EngineMath::wrapMul (2, t);
        // |core| stays below 1.15 x 2^30 and |2f| below 2^28: the sum fits in 32 bits.
        y = core + 2 * (int32_t) f;
        int32_t o;
        if constexpr (highPass)
        {
            const int32_t p = (int32_t) (((int64_t) g * y) >> 16);
            o = p >= (1 << 26) ? 32767 : (p >> 11 < -32768 ? -32768 : p >> 11);
            z = EngineMath::wrapAdd (z, g * x);
        }
        else
        {
            o = y >= (1 << 30) ? 32767 : (y >> 15 < -32768 ? -32768 : y >> 15);
        }
        if constexpr (add)
            out[k] = EngineMath::saturate16 ((int32_t) out[k] + o);
        else
            out[k] = (int16_t) o;
    }
    oldCutoff = newCutoff;
    oldResonance = newResonance;
}

template void ResonantFilter::run<false, false> (const int16_t*, int16_t*) noexcept;
template void ResonantFilter::run<true, false> (const int16_t*, int16_t*) noexcept;
template void ResonantFilter::run<false, true> (const int16_t*, int16_t*) noexcept;
template void ResonantFilter::run<true, true> (const int16_t*, int16_t*) noexcept;
