#include "audio/engine/MultiWaveOscillator.h"

#include "audio/engine/EngineMath.h"

template <bool sync>
void MultiWaveOscillator::render (int16_t vibrato) noexcept
{
    using EngineMath::mag;
    const int16_t* r0 = rampRows[0];
    const int16_t* r1 = rampRows[1];
    const int16_t* r2 = rampRows[2];
    const int32_t step = (int32_t) ((((int64_t) targetIncrement - phaseIncrement)
                                     + (((int64_t) (phaseIncrement >> 16) * vibrato) >> 1)) >> 5);
    for (int k = 0; k < 32; ++k)
    {
        phaseIncrement = EngineMath::wrapAdd (phaseIncrement, step);
        phase = EngineMath::wrapAdd (phase, phaseIncrement);
        const int32_t P = phase;
        const uint32_t s = (uint32_t) (P >> 1)
                           - (uint32_t) r1[k] * (uint32_t) ((mag (P) >> 15) + (P >> 16) - 32768);
        uint32_t y;
        if constexpr (sync)
        {
            const uint32_t synced = ((uint32_t) (r0[k] * 32 + 110592) * (uint32_t) (P >> 16)) >> 16;
            const int32_t w = (int16_t) (uint16_t) (synced - (s >> 16));
            y = s + (uint32_t) r2[k] * (uint32_t) w;
        }
        else
        {
            const int32_t q = (P >> 16) + r0[k] >= 0 ? 49152 : -49153;
            y = s + (uint32_t) r2[k] * (uint32_t) ((r0[k] >> 1) - ((int32_t) s >> 15) + q);
        }
        int64_t z = (int64_t) (int32_t) y - 2 * (int64_t) integrator;
        z = z > INT32_MAX ? INT32_MAX : (z < INT32_MIN ? INT32_MIN : z);
        const int16_t o = (int16_t) (z >> 16);
        out[k] = o;
        integrator = EngineMath::wrapAdd (integrator, EngineMath::wrapMul (o, phaseIncrement >> 16));
    }
}

void MultiWaveOscillator::process_saw_tri_pulse (int16_t vibrato) noexcept { render<false> (vibrato); }
void MultiWaveOscillator::process_saw_tri_sync (int16_t vibrato) noexcept { render<true> (vibrato); }
