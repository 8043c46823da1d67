#pragma once

#include <cstdint>

#if defined(__SSE2__)
    #include <emmintrin.h>
#endif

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

    /** A moving ramp's row: sample k takes the top word of v + (k + 1) step
        (modulo 2^32). stepLanes keeps 1..4 times the last step it was
        given, so that a long ramp reuses them. */
    [[gnu::always_inline]] static void rampRow (uint32_t (&stepLanes)[4], uint32_t v, uint32_t step,
                                                int16_t* row) noexcept
    {
#if defined(__SSE2__)
        // Row k holds the top word of v + (k + 1) step (modulo 2^32); an
        // arithmetic shift keeps that word in range, so the pack is exact.
        if (stepLanes[0] != step)
            for (uint32_t k = 0; k < 4; ++k)
                stepLanes[k] = (k + 1) * step;
        const __m128i lanes = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (stepLanes));
        const __m128i four = _mm_shuffle_epi32 (lanes, _MM_SHUFFLE (3, 3, 3, 3));
        __m128i a = _mm_add_epi32 (_mm_set1_epi32 ((int32_t) v), lanes);
        __m128i b = _mm_add_epi32 (a, four);
        const __m128i eight = _mm_add_epi32 (four, four);
        for (int k = 0; k < 32; k += 8)
        {
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (row + k),
                              _mm_packs_epi32 (_mm_srai_epi32 (a, 16), _mm_srai_epi32 (b, 16)));
            a = _mm_add_epi32 (a, eight);
            b = _mm_add_epi32 (b, eight);
        }
#else
        (void) stepLanes;
        rampRowReference (v, step, row);
#endif
    }

    /** rampRow() as plain scalar code: targets without SSE2 run it, and the
        kernel tests hold the vector copy to it. */
    static void rampRowReference (uint32_t v, uint32_t step, int16_t* row) noexcept;

private:
    void writeRows (int16_t a1, int16_t a2, int16_t a3) noexcept;
};
