#pragma once

#include "audio/engine/KitPatch.h"
#include "audio/engine/SamplePlayer.h"
#include "audio/engine/TripleRamp.h"

#include <cstdint>

/** A sample drum: a sample player with its shaper ramps, a pitch bend that
    glides back to the note, a snap offset, a decay and flams. */
struct SampleDrumVoice
{
    int16_t* out = nullptr;
    const SampleDrumVoicePatch* patch = nullptr;
    const stSampleSet* sampleSet = nullptr;
    SamplePlayer player;
    TripleRamp ramps;
    float pitchFactor = 1.0f, multiplier = 1.0f, bendRate = 0.0f, startPitchFactor = 1.0f;
    int32_t amplitude = 0;
    int16_t snapLevel = 0, decayRate = 0;
    uint16_t startAmplitude = 0;
    uint8_t snapCounter = 0, flamRate = 0, flamCount = 0, flamTimer = 0;

    void init (int16_t* output, int16_t (*rampRows)[32], SampleRequestQueue* queue) noexcept;
    void clear() noexcept;
    /** Starts a patch on the voice; returns its start amplitude A. */
    int32_t noteOn (const SampleDrumVoicePatch* p, int sampleNote, int velocity, float frequency) noexcept;
    void process() noexcept;
    bool sounding() const noexcept { return (amplitude > 0 && player.isLive()) || flamCount > 0; }
    /** Frames the voice still has to play (for stealing). */
    int64_t framesLeft() const noexcept;
};
