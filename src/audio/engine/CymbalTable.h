#pragma once

#include <cstdint>

constexpr int cymbalTableSize = 1376;

/** The cymbal voices' wavetable, read with linear interpolation. */
extern const int8_t cymbal_tab[cymbalTableSize];
