#include "audio/engine/Reverb2.h"

#include "audio/engine/EngineMath.h"

#include <cstring>

namespace
{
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
    clearing = 1;
}

void Reverb2::setPatch (int timeByte, int dampingByte) noexcept
{
    time = (int16_t) (timeByte * 2 + 100);
    const int d = 4092 - 8 * dampingByte;
    damping = (int16_t) ((d * d) >> 12);
}

void Reverb2::process (const int16_t (&in)[16], const int16_t* noiseRow0, int16_t (&left)[16], int16_t (&right)[16]) noexcept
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
        const uint32_t u = (uint32_t) (uint16_t) noiseRow0[0] | ((uint32_t) (uint16_t) noiseRow0[1] << 16);
        grains[0].process (ring, w, accumulators[0], (uint16_t) u);
        grains[1].process (ring, w, accumulators[1], (uint16_t) (u >> 16));
        grains[2].process (ring, w, accumulators[2], (uint16_t) (u >> 8));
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
    if (w == 0)
        std::memcpy (ring + ringSize, ring, 16 * sizeof (int16_t));
    writeIndex = (uint16_t) ((w + 16) & (ringSize - 1));
    if (writeIndex == 0)
        clearing = 0;
    allPasses[0].process (accumulators[0], left);
    allPasses[1].process (accumulators[1], right);
}
