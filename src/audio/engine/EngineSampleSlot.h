#pragma once

#include "audio/engine/stSampleSet.h"

#include <cstdint>

/** What the engine plays for one part: its set and the slot data table. */
struct EngineSampleSlot
{
    const stSampleSet* set = nullptr;
    const int16_t* const* data = nullptr;
};
