#include "audio/engine/ShakerVoice.h"

#include "audio/engine/EngineMath.h"

#include <cstring>

namespace
{
    using namespace ShakerParam;
}

void ShakerVoice::clear() noexcept
{
    lowpass.resetState();
    highpass.resetState();
    energy = previousLevel = smoothedShake = shakeTarget = 0;
    gate = patch != nullptr && (*patch)[shakerMode] != 0 ? 1 : 0;
}

void ShakerVoice::noteOn (int v) noexcept
{
    energy = EngineMath::saturate16 ((int32_t) energy + (*patch)[velocityResponse] * v);
    gate = 1;
}

void ShakerVoice::shake (int v) noexcept
{
    const int64_t product = (int64_t) v * (v + v * v) * (*patch)[shakeResponse];
    shakeTarget = product >= (1 << 29) ? (int16_t) 32767 : (int16_t) (product >> 14);
    if (gate != 0 && smoothedShake < shakeTarget)
        smoothedShake = shakeTarget;
}

bool ShakerVoice::process() noexcept
{
    if (!renderSource())
        return false;
    lowpass.process (out, out);
    highpass.processHP (out, out);
    return true;
}

bool ShakerVoice::renderSource() noexcept
{
    const ShakerVoicePatch& p = *patch;
    if (energy > 0)
        energy = (int16_t) (energy - 1 + (((energy - 1) * decayFactor) >> 16));
    const int32_t target = gate != 0 ? shakeTarget : 0;
    smoothedShake = (int16_t) (smoothedShake + ((target - smoothedShake) >> 5));
    if (target < smoothedShake)
        smoothedShake = (int16_t) (smoothedShake - 1);

    const int32_t L = smoothedShake > energy ? smoothedShake : energy;
    const int32_t r = (noise[12] * noise[12]) >> 16;
    const int32_t dens = p[density];
    const int32_t grainLevel = (dens << 6) | 0x4000;
    const int32_t g = r > 0x4000 - (((dens + 256) * L) >> 9) ? 0x8000 - grainLevel : 0;

    if (previousLevel <= 0 && L <= 0)
    {
        std::memset (out, 0, 32 * sizeof (int16_t));
        lowpass.resetState();
        highpass.resetState();
        previousLevel = (int16_t) L;
        return false;
    }
    const int32_t step = (L - previousLevel) >> 5;
    int32_t level = previousLevel;
    previousLevel = (int16_t) L;
    for (int k = 0; k < 32; ++k)
    {
        level += step;
        const int32_t x = noise[k];
        int64_t y = (((int64_t) (x >> (x & 31)) * grainLevel) >> 16) + (((int64_t) x * g) >> 16);
        y *= level;
        out[k] = y >= (1 << 29) ? (int16_t) 32767 : (int16_t) ((y >> 14) < -32768 ? -32768 : (y >> 14));
    }
    return true;
}
