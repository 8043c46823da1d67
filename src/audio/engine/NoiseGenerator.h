#pragma once

#include <cstdint>

/** The engine's one source of randomness: four rows of 32 noise samples
    regenerated every block (rows 0 and 1 white, rows 2 and 3 band-limited)
    from a linear congruential generator seeded with 12345. */
struct NoiseGenerator
{
    uint32_t noiseSeed = 12345;
    int32_t f1 = 0, g1 = 0, f2 = 0, g2 = 0;
    int16_t noiseBlock[4][32] = {};

    void generate() noexcept;
    /** generate() as plain scalar code: targets without SSE2 run it, and the
        kernel tests hold the vector copies to it. */
    void generateReference() noexcept;
};
