#include "audio/engine/ResonantFilter.h"

#include "audio/engine/EngineMath.h"

#include <cstring>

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

template void ResonantFilter::run<false, false> (const int16_t*, int16_t*) noexcept;
template void ResonantFilter::run<true, false> (const int16_t*, int16_t*) noexcept;
template void ResonantFilter::run<false, true> (const int16_t*, int16_t*) noexcept;
template void ResonantFilter::run<true, true> (const int16_t*, int16_t*) noexcept;
