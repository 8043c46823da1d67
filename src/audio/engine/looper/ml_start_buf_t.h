#pragma once

#include "audio/engine/looper/MidiLooperLimits.h"

#include <cstdint>

struct ml_start_buf_t
{
    uint8_t msgs[ML_START_BUF_MSGS * 3];
    uint8_t count; // bytes, a multiple of 3
};
