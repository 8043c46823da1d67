#pragma once

#include <cstddef>
#include <cstdint>

/** The CRC-16/ARC step (reflected polynomial 0xA001, initial 0, no final XOR),
    free of any framework so that the frame code can use it inline. */
namespace Crc16Step
{
inline uint16_t step (uint16_t value, uint8_t byte)
{
    value ^= byte;
    for (int i = 0; i < 8; ++i)
        value = (value & 1u) ? (uint16_t) ((value >> 1) ^ 0xA001u) : (uint16_t) (value >> 1);
    return value;
}

/** The step's result for every byte from a zero value, so that whole
    buffers (file fingerprints) take one lookup per byte. */
struct Table
{
    uint16_t entries[256];
    constexpr Table() : entries()
    {
        for (int b = 0; b < 256; ++b)
        {
            uint16_t value = (uint16_t) b;
            for (int i = 0; i < 8; ++i)
                value = (value & 1u) ? (uint16_t) ((value >> 1) ^ 0xA001u) : (uint16_t) (value >> 1);
            entries[b] = value;
        }
    }
};

inline constexpr Table table {};

inline uint16_t compute (const uint8_t* data, size_t size, uint16_t value = 0)
{
    for (size_t i = 0; i < size; ++i)
        value = (uint16_t) ((value >> 8) ^ table.entries[(value ^ data[i]) & 0xffu]);
    return value;
}
} // namespace Crc16Step
