#include "audio/engine/EffectReturn.h"

#include "audio/engine/EngineMath.h"

namespace
{
    void upsample (const int16_t* o, int16_t previous, int16_t* out) noexcept
    {
        for (int j = 0; j < 16; ++j)
        {
            const int32_t q = j == 0 ? previous : o[j - 1];
            const int32_t t = (q - o[j] + 2) >> 2;
            out[2 * j] = (int16_t) (q - t);
            out[2 * j + 1] = (int16_t) (o[j] + t);
        }
    }
}

void EffectReturn::add (StereoBlock32& mix, const int16_t* left, const int16_t* right, int16_t gain) noexcept
{
    int16_t up[2][32];
    upsample (left, last[0], up[0]);
    if (right != nullptr)
        upsample (right, last[1], up[1]);
    const int32_t g0 = previousGain;
    for (int k = 0; k < 32; ++k)
    {
        const int32_t g = ((g0 << 16) + (k + 1) * ((gain - g0) << 11)) >> 16;
        mix[k][0] = EngineMath::wrapAdd (mix[k][0], up[0][k] * g);
        mix[k][1] = EngineMath::wrapAdd (mix[k][1], up[right != nullptr ? 1 : 0][k] * g);
    }
    previousGain = gain;
    last[0] = left[15];
    if (right != nullptr)
        last[1] = right[15];
}
