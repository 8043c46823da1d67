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
    void reset() noexcept { phase = phaseIncrement = targetIncrement = integrator = 0; }

private:
    template <bool sync>
    void render (int16_t vibrato) noexcept;
};
