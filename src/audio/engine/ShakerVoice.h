#pragma once

#include "audio/engine/KitPatch.h"
#include "audio/engine/ResonantFilter.h"

#include <cstdint>

/** The shaker: grains of noise whose density and level follow the note
    energy and the shake controller, through a low-pass and a high-pass. */
struct ShakerVoice
{
    int16_t* out = nullptr;
    const int16_t* noise = nullptr; // noise row 0
    const ShakerVoicePatch* patch = nullptr;
    ResonantFilter lowpass;
    ResonantFilter highpass;
    int16_t energy = 0, previousLevel = 0, smoothedShake = 0, shakeTarget = 0, decayFactor = 0;
    uint8_t gate = 0;

    void noteOn (int velocity) noexcept;
    void shake (int value) noexcept;
    /** Renders a block; false when it was silent (nothing to mix). */
    bool process() noexcept;
    /** process() in two steps around the low-pass, which may run beside
        other filters: the grains into out (false when silent: then nothing
        else happens), and the high-pass of the low-passed block into out. */
    bool renderSource() noexcept;
    void finishBlock (const int16_t* lowPassed) noexcept { highpass.processHP (lowPassed, out); }
    void clear() noexcept;
};
