/*
 * Ring of three-byte messages; full tells full from empty when positions meet.
 */
#pragma once

#include "audio/engine/looper/MidiLooperLimits.h"

#include <cstdint>

struct ml_input_ring_t
{
    uint8_t msgs[ML_INPUT_RING_SIZE][3];
    uint8_t writePos;
    uint8_t readPos;
    uint8_t full;
};
