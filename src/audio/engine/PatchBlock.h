#pragma once

#include <cstdint>

/** A plain block of N patch bytes, one byte per sound parameter; byte i is
    described by row i of its parameter table. */
template <int N>
struct PatchBlock
{
    static constexpr int size = N;

    uint8_t bytes[N];

    uint8_t operator[] (int i) const noexcept { return bytes[i]; }
    uint8_t& operator[] (int i) noexcept { return bytes[i]; }
    /** A byte read as signed two's complement. */
    int32_t s (int i) const noexcept { return (int8_t) bytes[i]; }
};
