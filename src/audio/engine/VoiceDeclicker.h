#pragma once

#include "audio/engine/EngineMath.h"

#include <cstdint>
#include <cstring>

/** Holds the last block of a stolen or retriggered voice and fades it out
    over the part's next block, so the cut does not click. */
struct VoiceDeclicker
{
    int16_t* buffer = nullptr;
    uint8_t active = 0;

    /** Adds a block into the held tail with 16-bit saturation. */
    void capture (const int16_t* block) noexcept
    {
        EngineMath::addSaturated32 (buffer, block);
        active = 1;
    }

    /** Adds the tail, faded from full to 1/32, into a part's output block. */
    void declick (int16_t* out) noexcept
    {
        if (active == 0)
            return;
        for (int k = 0; k < 32; ++k)
            out[k] = EngineMath::saturate16 ((int32_t) out[k] + ((buffer[k] * (65536 - 2048 * k)) >> 16));
        empty();
    }

    void empty() noexcept
    {
        active = 0;
        std::memset (buffer, 0, 32 * sizeof (int16_t));
    }
};
