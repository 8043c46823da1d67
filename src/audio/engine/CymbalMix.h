#pragma once

#include <cstdint>

/** Mix record of a cymbal or the shaker. */
struct CymbalMix
{
    uint8_t level;
    int8_t pan;
    uint8_t fx;
    uint8_t reserved;
};
