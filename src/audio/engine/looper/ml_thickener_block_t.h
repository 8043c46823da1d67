/*
 * Two parallel arrays: the ramp in entries[i] belongs to the channel in channel[i].
 */
#pragma once

#include "audio/engine/looper/MidiLooperLimits.h"
#include "audio/engine/looper/ml_thickener_entry_t.h"

#include <cstdint>

struct ml_thickener_block_t
{
    uint8_t channel[ML_THNR_CHANNELS];
    ml_thickener_entry_t entries[ML_THNR_CHANNELS];
};
