#pragma once

#include "audio/engine/looper/MidiLooperLimits.h"
#include "audio/engine/looper/ml_od_chanmap_t.h"
#include "audio/engine/looper/ml_od_global_cc_t.h"
#include "audio/engine/looper/ml_od_note_t.h"

#include <cstdint>

struct ml_od_state_t
{
    ml_od_note_t notes[ML_NUM_NOTE_TRACKERS];
    ml_od_chanmap_t maps[ML_NUM_NOTE_TRACKERS];
    uint8_t mappedChannelInUse[16];
    ml_od_global_cc_t globalCcs[5];
    // A translation made at tick 0 waits here for the next call with a tick.
    uint8_t heldMsgs[ML_OD_MAX_MSGS * 3];
    uint8_t heldCount;
};
