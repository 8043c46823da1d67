/*
 * Laid out like ml_thnr_cc_entry_t, but with signed 16-bit values, so they can be negative.
 */
#pragma once

#include <cstdint>

struct ml_thnr_pb_entry_t
{
    uint16_t elapsed;
    int16_t lastKept;
    int16_t current;
    float area;
};
