#pragma once

#include <cstdint>

/** Three linear parameter ramps stepped once per block, each written as a row
    of 32 samples interpolated within the block, with a modulation offset per
    ramp. Values are Q14 (parameter value x 16384). */
struct TripleRamp
{
    struct Ramp
    {
        int32_t value = 0;
        int32_t steps = 0;
        int32_t increment = 0;
        int32_t start = 0;
        int32_t end = 0;
        int32_t time = 2;
        /** 1..4 times the step between the samples of the ramp's last moving
            row: a long ramp keeps its step from block to block. */
        uint32_t stepLanes[4] = { 0, 0, 0, 0 };
    };

    Ramp ramps[3];
    int16_t (*rows)[32] = nullptr;
    int16_t previousOffset[3] = { 0, 0, 0 };
    /** True when nothing else writes the rows: then a ramp that stood still
        with an unchanged offset in its last block keeps its row as it is. */
    bool rowsKept = false;
    /** Bit i: ramp i stood still, with its offset unchanged, in a block that
        was itself still, so its row holds its value (only with rowsKept).
        Such a ramp's increment stays 0 until start(). */
    uint8_t settled = 0;

    /** Settings of ramp i from its start, end and time bytes; `scale` is the
        factor for start and end (128, or 122 for the synth's osc1 ramp 1). */
    void setRamp (int i, int startByte, int endByte, int timeByte, int scale = 128) noexcept;
    /** Note-on: every ramp restarts from its start value. */
    void start() noexcept;
    /** One block of the three rows with modulation offsets a1..a3. Inline:
        a voice calls it twice a block, and often all three ramps are settled. */
    void process (int16_t a1, int16_t a2, int16_t a3) noexcept
    {
        if (settled == 7 && a1 == previousOffset[0] && a2 == previousOffset[1] && a3 == previousOffset[2])
            return;
        writeRows (a1, a2, a3);
    }

private:
    void writeRows (int16_t a1, int16_t a2, int16_t a3) noexcept;
};
