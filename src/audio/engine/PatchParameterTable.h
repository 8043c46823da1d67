#pragma once

#include "audio/engine/PatchParameter.h"

#include <cstdint>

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
            if (! rows[i].accepts (bytes[i]))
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
