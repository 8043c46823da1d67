/*
 * Ring of 12 entries for one channel. As 12 is no power of two, a bit mask cannot wrap its
 * positions.
 */
#pragma once

#include "audio/engine/looper/MidiLooperLimits.h"
#include "audio/engine/looper/ml_quant_entry_t.h"

#include <cstdint>

struct ml_quant_queue_t
{
    ml_quant_entry_t entries[ML_QUANT_QUEUE_SIZE];
    uint8_t head;
    uint8_t tail;
    uint8_t full;
    uint32_t tickOffset;
    uint8_t channel;
};
