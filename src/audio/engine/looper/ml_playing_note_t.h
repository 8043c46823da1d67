/*
 * The duration has 16 bits, so it ends at 65535; the times have 32.
 */
#pragma once

#include <cstdint>

struct ml_playing_note_t
{
    uint32_t recordOffset;
    uint32_t startTime;
    uint16_t duration;
    uint8_t velocityOff;
    uint8_t active;
};
