/*
 * Event types stored in a byte; every value fits in four bits.
 */
#pragma once

#include <cstdint>

enum ml_evt_type : uint8_t
{
    ML_EVT_NOTE = 0,
    ML_EVT_CHAN_PRESSURE = 4,
    ML_EVT_PITCH_BEND = 5,
    ML_EVT_CC_A = 6,
    ML_EVT_CC_B = 7,
    ML_EVT_CC_C = 8,
    ML_EVT_TIME_STEP = 15
};
