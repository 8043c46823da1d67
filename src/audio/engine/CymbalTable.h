#pragma once

#include <cstdint>

constexpr int cymbalTableSize = 1376;

/** The cymbal voices' wavetable, read with linear interpolation; two zero
    bytes follow it, so that four bytes read from any entry lie inside. */
extern const int8_t cymbal_tab[cymbalTableSize + 2];
