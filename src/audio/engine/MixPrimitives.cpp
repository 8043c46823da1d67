#include "audio/engine/MixPrimitives.h"

#include "audio/engine/EngineMath.h"

void mixMono16Channel (StereoBlock32& mix, const int16_t* s, int16_t leftGain, int16_t rightGain) noexcept
{
    for (int k = 0; k < 32; ++k)
    {
        mix[k][0] = EngineMath::wrapAdd (mix[k][0], leftGain * s[k]);
        mix[k][1] = EngineMath::wrapAdd (mix[k][1], rightGain * s[k]);
    }
}
