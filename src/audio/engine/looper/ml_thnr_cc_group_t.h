/*
 * Four channels share one error limit, interval limit and record type; entries[i] belongs to
 * channel[i].
 */
#pragma once

#include "audio/engine/looper/MidiLooperLimits.h"
#include "audio/engine/looper/ml_thnr_cc_entry_t.h"

#include <cstdint>

struct ml_thnr_cc_group_t
{
    uint8_t channel[ML_THNR_CHANNELS];
    ml_thnr_cc_entry_t entries[ML_THNR_CHANNELS];
    float errorLimit;
    uint16_t maxInterval;
    uint8_t recordType;
};
