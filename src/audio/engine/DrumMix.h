#pragma once

#include <cstdint>

/** Mix record of a drum or a sample drum. */
struct DrumMix
{
    uint8_t level;
    int8_t pan;
    uint8_t tailLevel;
    uint8_t tailDelay;
    uint8_t tailDecay;
    uint8_t fx;
    uint8_t reserved[2];
};
