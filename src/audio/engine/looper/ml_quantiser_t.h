/*
 * Five queues, each with its own tick offset, share one read time and wrap flag.
 */
#pragma once

#include "audio/engine/looper/MidiLooperLimits.h"
#include "audio/engine/looper/ml_quant_queue_t.h"

#include <cstdint>

struct ml_quantiser_t
{
    ml_quant_queue_t queues[ML_NUM_QUANT_QUEUES];
    uint32_t quantReadTime;
    uint8_t lookaheadWrapped;
};
