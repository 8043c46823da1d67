#pragma once

#include "audio/engine/BlockDelay.h"
#include "audio/engine/DrumKit.h"
#include "audio/engine/EffectReturn.h"
#include "audio/engine/MixerPatch.h"
#include "audio/engine/MonoSynth.h"
#include "audio/engine/NoiseGenerator.h"
#include "audio/engine/PolySynth.h"
#include "audio/engine/Reverb2.h"
#include "audio/engine/SendDecimator.h"
#include "audio/engine/SynthScratch.h"

#include <cstdint>

/** The fixed-point desktop model of the instrument's sound engine: two
    six-voice synth parts, the monophonic part and the drum kit, mixed with
    the mixer patch's levels and sends through the reverb and delay and a
    limiter, 32 frames at 48 kHz per block. Single-threaded; neither
    allocates nor locks. Parts: 0 Lead, 1 Chords, 2 Bass, 3 Drums. */
struct AudioEngine
{
    enum CcEntry
    {
        ccA = 0,
        ccB = 1,
        ccC = 2,
        ccShake = 3,
        ccReverbSend = 4,
        ccDelaySend = 5
    };

    uint8_t ccMap[4][6];
    PolySynth<6> lead;
    PolySynth<6> chords;
    MonoSynth bass;
    DrumKit drums;
    NoiseGenerator noise;
    StereoBlock32 mainMix {};
    StereoBlock32 fxSend {};
    float tempo = 120.0f;
    SendDecimator decimator;
    Reverb2 reverb;
    BlockDelay delay;
    EffectReturn reverbReturn;
    EffectReturn delayReturn;
    const MixerPatch* currentMixerPatch = nullptr;
    int32_t masterGain = 65536;
    int16_t partGain[3][2];
    int16_t partSend[3][2];
    int16_t drumGain = 17000;
    int16_t drumReverbGain = 17000;
    uint8_t ccReverb[3] = {};
    uint8_t ccDelay[3] = {};
    int32_t limiterEnvelope = 0;
    int16_t limiterThreshold = 819;

    SampleRequestQueue sampleRequests;
    EngineSampleSlot sampleSlots[4];
    const SynthPatch* synthPatches[3] = {};
    SynthScratch scratch {};
    int16_t filteredBoth[14][32] {}; // the synth parts' and the shaker's low-pass blocks

    AudioEngine() noexcept;

    /** Applies one MIDI channel message to a part; returns the message's length in bytes. */
    int parse1Message (int part, uint8_t status, const uint8_t* data, int len) noexcept;
    void setSynthPatch (int part, const SynthPatch* patch, const stSampleSet* set) noexcept;
    void setDrumPatch (const KitPatch* patch, const stSampleSet* set) noexcept;
    void setMixPatch (const MixerPatch* patch) noexcept;
    int64_t computePartLevelAndSends (int part) noexcept;
    /** Controller 123's reset, then the delay and the reverb back to rest. */
    void silenceAll() noexcept;
    /** Clears every voice of one part (0..3). */
    void clearPart (int part) noexcept;
    /** Renders the next 32 frames; stereo leaves 32 frames in mainMix, mono 32 values in its first words. */
    void renderBlock (bool stereo) noexcept;

    const int32_t* output() const noexcept { return &mainMix[0][0]; }

private:
    void controlChange (int part, int channel, int controller, int value) noexcept;
    void resetAllParts() noexcept;
    void masterStereo() noexcept;
    void masterMono() noexcept;
};
