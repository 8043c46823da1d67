#pragma once

#include <cstdint>

/** A resonant two-pole filter in fixed point, low-pass or high-pass, whose
    cutoff and resonance coefficients glide from the old to the new value
    across each block. The owner writes the new coefficients before a call. */
struct ResonantFilter
{
    int32_t z = 0;
    int32_t w = 0;
    int32_t y = 0;
    int16_t oldCutoff = 0;
    int16_t oldResonance = 0;
    int16_t newCutoff = 0;
    int16_t newResonance = 0;

    /** trunc(32755 x c^3) + 8 for c in 0..1. */
    static int16_t cutoffCoefficient (float c) noexcept { return (int16_t) ((int32_t) (32755.0f * c * c * c) + 8); }
    /** clamp(trunc(r x 12750), -20000, 12600) + 20000. */
    static int16_t resonanceCoefficient (float r) noexcept
    {
        float q = r * 12750.0f;
        q = q < -20000.0f ? -20000.0f : (q > 12600.0f ? 12600.0f : q);
        return (int16_t) ((int32_t) q + 20000);
    }

    void process (const int16_t* in, int16_t* out) noexcept { run<false, false> (in, out); }
    void processHP (const int16_t* in, int16_t* out) noexcept { run<true, false> (in, out); }
    /** The same, adding into out with 16-bit saturation. */
    void processAdd (const int16_t* in, int16_t* out) noexcept { run<false, true> (in, out); }
    void processHPAdd (const int16_t* in, int16_t* out) noexcept { run<true, true> (in, out); }

    void resetState() noexcept { z = w = y = 0; }

    /** The low-pass of several filters over their own inputs, each written to
        its own block: the same samples and states as process() on each in
        turn, computed side by side: two groups of four lanes per pass
        (SSE2), or groups of eight and four lanes (AVX2). */
    static void processLowPassBatch (ResonantFilter* const* filters, const int16_t* const* in, int16_t (*out)[32],
                                     int count) noexcept;

private:
    template <bool highPass, bool add>
    void run (const int16_t* in, int16_t* out) noexcept;
};
