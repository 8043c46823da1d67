#pragma once

#include <cstdint>

/** Sizes and fixed values of the looper's state. */
constexpr int ML_NUM_LOOPERS = 5;
constexpr uint32_t ML_MEMORY_SIZE = 4096;
constexpr int ML_NUM_INPUTS = 4;
constexpr int ML_INPUT_RING_SIZE = 64;
constexpr int ML_NUM_NOTE_TRACKERS = 4;
constexpr int ML_NUM_QUANT_QUEUES = 5;
constexpr int ML_QUANT_QUEUE_SIZE = 12;
constexpr int ML_START_BUF_MSGS = 4;
constexpr int ML_THNR_CHANNELS = 4;
constexpr int ML_THICKENER_BLOCKS = 5;
constexpr int ML_OD_MAX_MSGS = 16;
constexpr uint32_t ML_TICKS_PER_BEAT = 480;
constexpr uint32_t ML_TICKS_PER_BAR = 1920;
constexpr uint16_t ML_THNR_MAX_INTERVAL = 5000;
constexpr uint8_t ML_FREE = 0xFF;
/** A playback call never writes more messages than its 8-bit count can say. */
constexpr int ML_MAX_PLAYBACK_MSGS = 255;
