#include "audio/engine/TripleRamp.h"

void TripleRamp::setRamp (int i, int startByte, int endByte, int timeByte, int scale) noexcept
{
    Ramp& r = ramps[i];
    r.start = startByte * scale;
    r.end = endByte * scale;
    r.time = (timeByte / 2) * timeByte + 2;
}

void TripleRamp::start() noexcept
{
    settled = 0;
    for (auto& r : ramps)
    {
        r.value = r.start * 16384;
        r.increment = (int32_t) (((int64_t) (r.end - r.start) * 16384) / r.time);
        r.steps = r.time;
    }
}

void TripleRamp::rampRowReference (uint32_t v, uint32_t step, int16_t* row) noexcept
{
    for (int k = 0; k < 32; ++k)
    {
        v += step;
        row[k] = (int16_t) (uint16_t) (v >> 16);
    }
}

void TripleRamp::writeRows (int16_t a1, int16_t a2, int16_t a3) noexcept
{
    // Rows are kept within 0..32767: a positive offset on a high value holds
    // at the top instead of wrapping into negative samples.
    constexpr int64_t top = (1 << 29) - 1;
    const int16_t offsets[3] = { a1, a2, a3 };
    for (int i = 0; i < 3; ++i)
    {
        Ramp& r = ramps[i];
        // At rest with the same offset as in a block that was itself at rest:
        // the same value from start to end again, which the row still holds.
        // Its increment is 0 until start(), so its steps no longer matter.
        const bool sameOffset = offsets[i] == previousOffset[i];
        const uint8_t bit = (uint8_t) (1u << i);
        if (sameOffset && (settled & bit) != 0)
            continue;
        if (r.increment == 0 && sameOffset && rowsKept)
            settled |= bit;
        else
            settled &= (uint8_t) ~bit;
        int64_t from = (int64_t) r.value + (int64_t) previousOffset[i] * 16384;
        int64_t to = (int64_t) r.value + (int64_t) offsets[i] * 16384 + r.increment;
        // top + 1 is a power of two: both lie within 0..top when their bits
        // together do, and then neither needs its clamp.
        if (((uint64_t) from | (uint64_t) to) > (uint64_t) top)
        {
            from = from < 0 ? 0 : (from > top ? top : from);
            to = to < 0 ? 0 : (to > top ? top : to);
        }
        const int32_t dlt = (int32_t) (to - from);
        const uint32_t step = (uint32_t) (dlt >> 3);
        uint32_t v = (uint32_t) from * 4u;
        int16_t* row = rows[i];
        if (step == 0)
        {
            const int16_t held = (int16_t) (uint16_t) (v >> 16); // a ramp at rest: one value all block
            for (int k = 0; k < 32; ++k)
                row[k] = held;
        }
        else
        {
            rampRow (r.stepLanes, v, step, row);
        }
        previousOffset[i] = offsets[i];
        r.value += r.increment;
        if (r.steps > 0 && --r.steps == 0)
            r.increment = 0;
    }
}
