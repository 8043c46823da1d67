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

/** A constant table of rows and its length. */
struct PatchParameterTable
{
    const PatchParameter* rows;
    int numRows;

    const PatchParameter& operator[] (int i) const noexcept { return rows[i]; }
    const PatchParameter* begin() const noexcept { return rows; }
    const PatchParameter* end() const noexcept { return rows + numRows; }

    /** Whether every byte of a block of numRows bytes obeys its row. */
    bool isValidBlock (const uint8_t* bytes) const noexcept
    {
        for (int i = 0; i < numRows; ++i)
            if (!rows[i].accepts (bytes[i]))
                return false;
        return true;
    }

    /** Brings every byte of a block of numRows bytes within its row. */
    void clampBlock (uint8_t* bytes) const noexcept
    {
        for (int i = 0; i < numRows; ++i)
            bytes[i] = rows[i].clamp (bytes[i]);
    }

    /** The row index of an id, or -1. */
    int indexOf (const char* id) const noexcept;
};

extern const PatchParameterTable synth_voice_parameters;
extern const PatchParameterTable drum_voice_parameters;
extern const PatchParameterTable cymbal_voice_parameters;
extern const PatchParameterTable shaker_voice_parameters;
extern const PatchParameterTable drum_sample_voice_parameters;
extern const PatchParameterTable mixer_parameters;
