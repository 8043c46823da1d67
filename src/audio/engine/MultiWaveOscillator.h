#pragma once

#include <cstdint>

#if defined(__SSE2__)
    #include <emmintrin.h>
#endif

/** A phase-accumulator oscillator whose sawtooth is morphed towards a
    triangle and mixed with a pulse or a hard-synced copy, shaped per sample
    by the three rows of its TripleRamp, with an integrator that keeps the
    spectrum balanced. 32-bit wrap-around arithmetic throughout. */
struct MultiWaveOscillator
{
    int32_t phase = 0;
    int32_t phaseIncrement = 0;
    int32_t targetIncrement = 0;
    int32_t integrator = 0;
    int16_t* out = nullptr;
    const int16_t (*rampRows)[32] = nullptr;
    /** Whether shaping takes the AVX2 copy, decided once at construction
        so that each block's shaping calls no function to ask. */
    bool shapesWithAvx2 = avx2Shaping();

    void process_saw_tri_pulse (int16_t vibrato) noexcept;
    void process_saw_tri_sync (int16_t vibrato) noexcept;
    /** Both oscillators of a voice, each with its own shape (sync or pulse)
        and vibrato: the same output as processing one after the other. */
    static void processPair (MultiWaveOscillator& a, bool aSync, int16_t aVibrato, MultiWaveOscillator& b, bool bSync,
                             int16_t bVibrato) noexcept;
    void reset() noexcept { phase = phaseIncrement = targetIncrement = integrator = 0; }

    /** A block's waveform halved before the integrator, and the increment
        and step that give the integrator's gain per sample (nextGain()). */
    struct Shaped
    {
        int32_t halfWave[32];
        uint32_t increment = 0, step = 0;
    };

    /** The integrator's gains of a block: gain[k] is the top half of
        increment + (k + 1) step, modulo 2^32. */
    static void gains (const Shaped& block, int32_t (&gain)[32]) noexcept
    {
#if defined(__SSE2__)
        const uint32_t u = block.step;
        __m128i inc =
            _mm_add_epi32 (_mm_set1_epi32 ((int32_t) block.increment),
                           _mm_setr_epi32 ((int32_t) u, (int32_t) (2 * u), (int32_t) (3 * u), (int32_t) (4 * u)));
        const __m128i step4 = _mm_set1_epi32 ((int32_t) (4 * u));
        for (int k = 0; k < 32; k += 4)
        {
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (gain + k), _mm_srai_epi32 (inc, 16));
            inc = _mm_add_epi32 (inc, step4);
        }
#else
        gainsReference (block, gain);
#endif
    }

    /** gains() as a plain loop: targets without SSE2 run it, and the kernel
        tests hold the vector copy to it. */
    static void gainsReference (const Shaped& block, int32_t (&gain)[32]) noexcept
    {
        uint32_t inc = block.increment;
        for (int k = 0; k < 32; ++k)
        {
            inc += block.step;
            gain[k] = (int32_t) inc >> 16;
        }
    }

    /** process() in two steps, so that a caller can run other work beside the
        integrator: the block's waveform (the phase moves on a block), then the
        integrator, one sample at a time with integrateSample(). */
    void shapeBlock (bool sync, int16_t vibrato, Shaped& block) noexcept
    {
        sync ? shape<true> (vibrato, block) : shape<false> (vibrato, block);
    }

    /** One integrator step: out = sat16 ((y - 2 acc) >> 16), taken as
        (y/2 - acc) >> 15 (the same value: y - 2 acc and 2 (y/2 - acc) lie in
        one 2^16 step), then acc += out x gain modulo 2^32. */
    static int16_t integrateSample (int32_t halfWave, int32_t gain, int32_t& acc) noexcept
    {
        int32_t o = (int32_t) (((int64_t) halfWave - acc) >> 15);
        if (__builtin_expect ((uint32_t) (o + 32768) > 65535u, 0))
            o = o > 0 ? 32767 : -32768;
        acc = (int32_t) ((uint32_t) acc + (uint32_t) o * (uint32_t) gain);
        return (int16_t) o;
    }

private:
    static bool avx2Shaping() noexcept;
    template <bool sync>
    void shape (int16_t vibrato, Shaped& block) noexcept;
    void integrate (const Shaped& block) noexcept;
};
