#pragma once

#include <cstdint>

struct ml_thickener_entry_t
{
    uint32_t startTime;
    uint16_t rampTicks;
    uint16_t targetValue; // 8-bit for controllers and pressure, 14-bit for pitch bend
    float value;
};
