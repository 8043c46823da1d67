/*
 * Plain record of one input note; no field has a default value.
 */
#pragma once

#include <cstdint>

struct ml_input_note_t
{
    uint8_t note;
    uint8_t channel;
    uint32_t startTime;
    uint32_t recordOffset;
    uint8_t inSourceLooper;
};
