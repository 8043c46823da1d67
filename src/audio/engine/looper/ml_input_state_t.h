/*
 * Four input note records beside one last record time for them all.
 */
#pragma once

#include "audio/engine/looper/MidiLooperLimits.h"
#include "audio/engine/looper/ml_input_note_t.h"

#include <cstdint>

struct ml_input_state_t
{
    ml_input_note_t notes[ML_NUM_NOTE_TRACKERS];
    uint32_t lastRecordTime;
};
