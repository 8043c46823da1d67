#pragma once

#include "audio/engine/KitPatch.h"

#include <cstdint>

/** One synthesised drum: a phase-modulated sine or triangle with a pitch
    glide, snap, band-noise grit, snare rattle and flams. */
struct DrumVoice
{
    int16_t* out = nullptr;
    const int16_t* noise = nullptr;     // noise row 1
    const int16_t* bandNoise = nullptr; // rows 2 and 3 as one run of 64
    const DrumVoicePatch* patch = nullptr;
    int32_t carrierPhase = 0, modulatorPhase = 0, modulationDepth = 0;
    int32_t pitchIncrement = 0, targetIncrement = 0;
    int16_t modulationRatio = 0;
    int32_t amplitude = 0;
    int32_t startPitchIncrement = 0;
    int16_t snapLevel = 0, decayRate = 0, bendRate = 0;
    uint16_t startAmplitude = 0;
    uint8_t snapCounter = 0, flamRate = 0, flamCount = 0, flamTimer = 0;

    /** Starts the drum; returns its start amplitude A (Q31), which also sets its tail. */
    int32_t noteOn (int velocity, float frequency) noexcept;
    void process() noexcept;
    bool sounding() const noexcept { return amplitude > 0 || flamCount > 0; }
    void silence() noexcept
    {
        amplitude = 0;
        flamCount = 0;
        snapCounter = 0;
    }
};
