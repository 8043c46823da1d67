/*
 * Points to its record without copying it, so those bytes must outlive the entry.
 */
#pragma once

#include <cstdint>

struct ml_quant_entry_t
{
    uint32_t tick;
    const uint8_t* record;
    uint8_t cancelled;
};
