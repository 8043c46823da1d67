#include "audio/engine/NoiseGenerator.h"

void NoiseGenerator::generate() noexcept
{
    // Two steps of the generator at once (a^2 x + a c + c), so that the
    // second value does not wait for the first.
    constexpr uint32_t a = 214913u, c = 2531011u;
    constexpr uint32_t a2 = a * a, c2 = a * c + c;
    uint32_t x = noiseSeed;
    for (int k = 0; k < 32; ++k)
    {
        const uint32_t x1 = x * a + c;
        noiseBlock[0][k] = (int16_t) (uint16_t) (x1 >> 16);
        const uint32_t x2 = x * a2 + c2;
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
