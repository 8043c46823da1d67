#pragma once

#include "audio/engine/KitPatch.h"

#include <cstdint>

/** One synthesised cymbal: a metallic wavetable through a decaying low-pass
    and two high-pass stages, with periodic phase resets and flams. */
struct CymbalVoice
{
    int16_t* out = nullptr;
    const int16_t* noise = nullptr; // noise row 0
    const CymbalVoicePatch* patch = nullptr;
    int32_t tablePhase = 0, tableIncrement = 0, amplitude = 0;
    int32_t filterCoefficient = 0, filterDecrement = 0, filterState = 0;
    int32_t highpass1 = 0, highpass2 = 0, startPhase = 0;
    int16_t decayRate = 0;
    uint16_t startAmplitude = 0;
    uint8_t flamRate = 0, flamCount = 0, flamTimer = 0, phaseResetCounter = 0;

    void noteOn (int velocity) noexcept;
    void process() noexcept;
    bool sounding() const noexcept { return amplitude > 0 || flamCount > 0; }
    void silence() noexcept
    {
        amplitude = 0;
        flamCount = 0;
    }
};
