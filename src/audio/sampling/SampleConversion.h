#pragma once

#include "audio/sampling/RefCountedBuffer16.h"

#include <cstdint>

/** Float samples to the engine's 16-bit slot data and back. */
namespace SampleConversion
{
    /** trunc (x * 32768 + 0.5), saturated to -32768..32767. */
    inline int16_t toSample16 (float x) noexcept
    {
        const float v = x * 32768.0f + 0.5f;
        if (v >= 32767.0f)
            return 32767;
        if (v <= -32768.0f)
            return -32768;
        return (int16_t) (int) v;
    }

    inline RefCountedBuffer16::Ptr toBuffer16 (const float* samples, uint32_t count)
    {
        RefCountedBuffer16::Ptr buffer = new RefCountedBuffer16 (count);
        for (uint32_t i = 0; i < count; ++i)
            buffer->data[i] = toSample16 (samples[i]);
        return buffer;
    }

    inline float toFloat (int16_t v) noexcept { return (float) v / 32768.0f; }
}
