#pragma once

#include <cstdint>

/** One row of an engine parameter table: row i describes byte i of its block.
    The `id` names the byte's property in a patch tree; reserved rows have the
    label "-reserved" and an empty id. */
struct PatchParameter
{
    const char* label;
    const char* id;
    int32_t min;
    int32_t max;
    float scale;
    int32_t flag;

    bool isReserved() const noexcept { return label[0] == '-'; }

    /** The byte as this row reads it: signed when the minimum is negative. */
    int32_t read (uint8_t byte) const noexcept { return min < 0 ? (int32_t) (int8_t) byte : (int32_t) byte; }

    /** The byte brought within min..max; a reserved byte is left as it is. */
    uint8_t clamp (uint8_t byte) const noexcept
    {
        if (isReserved())
            return byte;
        const int32_t v = read (byte);
        return (uint8_t) (v < min ? min : (v > max ? max : v));
    }

    /** A reserved byte must be 0; any other lies within min..max. */
    bool accepts (uint8_t byte) const noexcept
    {
        if (isReserved())
            return byte == 0;
        const int32_t v = read (byte);
        return v >= min && v <= max;
    }
};
