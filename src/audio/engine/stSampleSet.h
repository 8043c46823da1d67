#pragma once

#include "audio/engine/stSampleInfo.h"

#include <cstdint>

/** The engine's sample set of one part: note ranges, and within each up to
    four velocity ranges, mapped to 96 sample slots. The slot data travel
    beside it as 96 pointers to 16-bit mono frames. */
struct stSampleSet
{
    static constexpr int numSlots = 96;
    static constexpr int maxNoteRanges = 32;
    static constexpr int maxVelocityRanges = 4;

    int32_t sampleIdOffset = 0;
    uint16_t sampleMap[maxNoteRanges][maxVelocityRanges] = {};
    uint8_t numNoteRanges = 0;
    uint8_t noteThresholds[maxNoteRanges - 1] = {};
    uint8_t numVelocityRanges[maxNoteRanges] = {};
    uint8_t velocityThresholds[maxNoteRanges][maxVelocityRanges - 1] = {};
    const stSampleInfo* samples = nullptr;

    /** The note range that plays a note, or -1 when the set has none. */
    int noteRangeFor (int note) const noexcept
    {
        const int n = numNoteRanges > maxNoteRanges ? maxNoteRanges : numNoteRanges;
        if (n == 0)
            return -1;
        for (int i = 0; i < n - 1; ++i)
            if (noteThresholds[i] >= note)
                return i;
        return n - 1;
    }

    /** The slot for a note and velocity; -1 when the set maps nothing there.
        A slot above 95 is returned as it stands (it plays nothing). */
    int slotFor (int note, int velocity) const noexcept
    {
        const int i = noteRangeFor (note);
        if (i < 0)
            return -1;
        const int nv = numVelocityRanges[i] > maxVelocityRanges ? maxVelocityRanges : numVelocityRanges[i];
        if (nv == 0)
            return -1;
        int j = nv - 1;
        for (int r = 0; r < nv - 1; ++r)
            if (velocityThresholds[i][r] >= velocity)
            {
                j = r;
                break;
            }
        return sampleMap[i][j];
    }
};
