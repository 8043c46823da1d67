#pragma once

#include <cstdint>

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

    void process_saw_tri_pulse (int16_t vibrato) noexcept;
    void process_saw_tri_sync (int16_t vibrato) noexcept;
    /** Both oscillators of a voice, each with its own shape (sync or pulse)
        and vibrato: the same output as processing one after the other. */
    static void processPair (MultiWaveOscillator& a, bool aSync, int16_t aVibrato,
                             MultiWaveOscillator& b, bool bSync, int16_t bVibrato) noexcept;
    void reset() noexcept { phase = phaseIncrement = targetIncrement = integrator = 0; }

private:
    /** A block's waveform halved before the integrator, and the integrator's gain per sample. */
    struct Shaped
    {
        int32_t halfWave[32];
        int32_t gain[32];
    };

    template <bool sync>
    void shape (int16_t vibrato, Shaped& block) noexcept;
    void integrate (const Shaped& block) noexcept;
};
