#pragma once

#include "audio/engine/EngineMath.h"

#include <cstdint>

/** N all-pass stages in series, each with coefficient -1/2, that diffuse one
    reverb channel: w = (x - w[n - L]) / 2, y = w + 2 w[n - L]. */
template <int N>
struct ReverbAllPass
{
    static constexpr int maxLength = 160;

    int16_t index[N] = {};
    int16_t lines[N][maxLength] = {};
    int16_t lengths[N] = {};

    void setLengths (const int16_t (&l)[N]) noexcept
    {
        for (int s = 0; s < N; ++s)
            lengths[s] = l[s] < maxLength ? l[s] : (int16_t) maxLength;
    }

    void clear() noexcept
    {
        for (int s = 0; s < N; ++s)
        {
            index[s] = 0;
            for (auto& x : lines[s])
                x = 0;
        }
    }

    void process (int32_t* acc, int16_t* out) noexcept
    {
        for (int s = 0; s < N; ++s)
        {
            int16_t* line = lines[s];
            int idx = index[s];
            for (int k = 0; k < 16; ++k)
            {
                const int32_t d = line[idx];
                const int32_t e = acc[k] - d + 1;
                const int32_t v = e > 65535 ? 32767 : ((e >> 1) < -32768 ? -32768 : (e >> 1));
                line[idx] = (int16_t) v;
                acc[k] = v + 2 * d;
                if (++idx >= lengths[s])
                    idx = 0;
            }
            index[s] = (int16_t) idx;
        }
        for (int k = 0; k < 16; ++k)
            out[k] = EngineMath::saturate16 (acc[k]);
    }
};
