#pragma once

#include <cstdint>

struct ml_od_global_cc_t
{
    uint8_t key; // controller number, 128 pitch bend, 129 channel pressure; 0xFF free
    uint8_t active;
    uint8_t value;
};
