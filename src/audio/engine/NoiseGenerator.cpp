#include "audio/engine/NoiseGenerator.h"

void NoiseGenerator::generate() noexcept
{
    uint32_t x = noiseSeed;
    for (int k = 0; k < 32; ++k)
    {
        const uint32_t x1 = x * 214913u + 2531011u;
        noiseBlock[0][k] = (int16_t) (uint16_t) (x1 >> 16);
        const uint32_t x2 = x1 * 214913u + 2531011u;
        noiseBlock[1][k] = (int16_t) (uint16_t) (x2 >> 16);
        x = x2;
        f1 += (((int32_t) x1 >> 2) - f1) >> 6;
        noiseBlock[2][k] = (int16_t) (uint16_t) ((f1 - g1) >> 11);
        g1 += (f1 - g1) >> 3;
        f2 += (((int32_t) x2 >> 2) - f2) >> 6;
        noiseBlock[3][k] = (int16_t) (uint16_t) ((f2 - g2) >> 11);
        g2 += (f2 - g2) >> 3;
    }
    noiseSeed = x;
}
