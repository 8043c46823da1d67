/*
 * State of one looper: its settings, read and write positions in an event memory, its playing
 * notes, and its own thickener and quantiser.
 */
#pragma once

#include "audio/engine/looper/MidiLooperLimits.h"
#include "audio/engine/looper/ml_looper_config_t.h"
#include "audio/engine/looper/ml_playing_note_t.h"
#include "audio/engine/looper/ml_quantiser_t.h"
#include "audio/engine/looper/ml_thickener_block_t.h"

#include <cstdint>

struct ml_looper_t
{
    ml_looper_config_t config;

    /* Only a pointer: a copied struct shares these bytes, and memorySize must match them. */
    uint8_t* memory;
    uint32_t memorySize;
    uint32_t readIndex;
    uint32_t writeIndex;
    uint32_t readTime;
    uint32_t lastPlayTime;
    ml_playing_note_t playingNotes[ML_NUM_NOTE_TRACKERS];
    uint32_t recordStartTime;
    uint32_t recordStopTime;
    uint32_t lastEventTime;
    uint16_t nBars;
    uint8_t isRecording;
    uint8_t isPlaying;
    uint8_t isOverdubbing;
    uint8_t stopRequested;
    uint32_t inputId;
    /* One block per stream, in the order of ml_thickener_block_index. */
    ml_thickener_block_t thickenerBlocks[ML_THICKENER_BLOCKS];
    uint16_t thickenerEmitPrd;
    uint16_t thickenerMaxDt;
    uint32_t thickenerMode;
    ml_quantiser_t quantiser;
};
