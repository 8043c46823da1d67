/*
 * One mapping from a source channel to another, with its reference count.
 */
#pragma once

#include <cstdint>

struct ml_od_chanmap_t
{
    uint32_t kind;
    uint8_t refCount;
    uint8_t sourceChannel;
    uint8_t mappedChannel;
};
