/*
 * The 16-bit elapsed can count well past the 5000 of ML_THNR_MAX_INTERVAL.
 */
#pragma once

#include <cstdint>

struct ml_thnr_cc_entry_t
{
    uint16_t elapsed;
    uint8_t lastKept;
    uint8_t current;
    float area;
};
