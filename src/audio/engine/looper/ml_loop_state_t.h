/*
 * Global loop length in bars, and the source and target slots of an overdub.
 */
#pragma once

#include <cstdint>

struct ml_loop_state_t
{
    uint8_t loopMultiplier;
    uint8_t globalLoopSet;
    uint16_t globalLoopBars;
    uint8_t overdubSourceSlot;
    uint8_t overdubTargetSlot;
};
