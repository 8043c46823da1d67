/*
 * Settings of one looper; ml_looper_t holds them by value, so each looper has its own set.
 */
#pragma once

#include <cstdint>

struct ml_looper_config_t
{
    uint16_t loopBarEndTolerance;
    uint16_t beatLengthTicks;
    uint8_t notesPerBar;
    uint32_t quantMode;
    uint16_t quantStartSnapTicks;
    uint16_t quantBarEndSnapTicks;
    uint8_t allowRecordingSilenceStart;
    uint8_t allowRecordingSilenceEnd;
    uint32_t thinnerMode;
    float cc_error_limit;
    float pbend_error_limit;
    uint8_t ccA;
    uint8_t ccB;
    uint8_t ccC;
    /* ml_looper_t has its own copies of these three thickener fields, so writing here does not
       change those. */
    uint32_t thickenerMode;
    uint16_t thickenerEmitPrd;
    uint16_t thickenerMaxDt;
    uint16_t noteStartWindow;
};
