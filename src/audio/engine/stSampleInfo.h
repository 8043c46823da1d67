#pragma once

#include <cstdint>

/** Playback data of one sample slot. */
struct stSampleInfo
{
    int32_t length = 0; // frames of 16-bit data; 0 = empty slot
    int32_t loopStart = 0;
    int32_t loopEnd = 0; // 0 = no loop
    float pitch = 0.0f;  // Hz at 48000 frames per second; negative: fixed rate 1/(-pitch)
};
