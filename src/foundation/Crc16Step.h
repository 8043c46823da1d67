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

inline uint16_t compute (const uint8_t* data, size_t size, uint16_t value = 0)
{
    for (size_t i = 0; i < size; ++i)
        value = step (value, data[i]);
    return value;
}
} // namespace Crc16Step
