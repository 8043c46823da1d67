#pragma once

#include <cstdint>

/** Work buffers that every synth voice of the engine shares: voices render
    one after another, so one set serves them all. */
struct SynthScratch
{
    int16_t osc1Out[32];
    int16_t osc2Out[32];
};
