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

/** The step's result for every byte from a zero value (entries[0]), and
    that result carried through 1 to 7 more zero bytes (entries[1..7]): whole
    buffers (file fingerprints) take eight bytes per round, each byte's share
    looked up independently of the others. */
struct Table
{
    uint16_t entries[8][256];
    constexpr Table() : entries()
    {
        for (int b = 0; b < 256; ++b)
        {
            uint16_t value = (uint16_t) b;
            for (int i = 0; i < 8; ++i)
                value = (value & 1u) ? (uint16_t) ((value >> 1) ^ 0xA001u) : (uint16_t) (value >> 1);
            entries[0][b] = value;
        }
        for (int k = 1; k < 8; ++k)
            for (int b = 0; b < 256; ++b)
                entries[k][b] = (uint16_t) ((entries[k - 1][b] >> 8) ^ entries[0][entries[k - 1][b] & 0xffu]);
    }
};

inline constexpr Table table {};

inline uint16_t compute (const uint8_t* data, size_t size, uint16_t value = 0)
{
    const auto& t = table.entries;
    for (; size >= 8; size -= 8, data += 8)
        value = (uint16_t) (t[7][(value ^ data[0]) & 0xffu] ^ t[6][((value >> 8) ^ data[1]) & 0xffu] ^ t[5][data[2]] ^
                            t[4][data[3]] ^ t[3][data[4]] ^ t[2][data[5]] ^ t[1][data[6]] ^ t[0][data[7]]);
    for (; size > 0; --size, ++data)
        value = (uint16_t) ((value >> 8) ^ t[0][(value ^ *data) & 0xffu]);
    return value;
}
} // namespace Crc16Step
