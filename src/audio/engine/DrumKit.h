#pragma once

#include "audio/engine/CymbalVoice.h"
#include "audio/engine/DrumVoice.h"
#include "audio/engine/KitPatch.h"
#include "audio/engine/MixPrimitives.h"
#include "audio/engine/SampleDrumVoice.h"
#include "audio/engine/ShakerVoice.h"

#include <cstdint>

/** The drum part: five synthesised drums, three cymbals, the shaker and four
    sample-drum voices playing up to sixteen sample-drum patches from the
    part's sample set, each note also starting a decaying band-noise tail. */
struct DrumKit
{
    static constexpr int numTails = 21;
    static constexpr int numSampleVoices = 4;
    static constexpr uint8_t noChannel = 255;

    StereoBlock32* mainMix = nullptr;
    StereoBlock32* fxSend = nullptr;
    const int16_t (*noiseBlock)[32] = nullptr;
    int16_t voiceOutput[32] = {};
    int16_t shakerOutput[32] = {}; // the shaker's own: its filters may wait until the other voices are mixed
    const KitPatch* kit = nullptr;
    float tuningBase = 13.75f;
    DrumVoice drums[KitPatch::numDrums];
    CymbalVoice cymbals[KitPatch::numCymbals];
    ShakerVoice shaker;
    SampleDrumVoice sampleVoices[numSampleVoices];
    int32_t tailLeft[numTails] = {}, tailTargetLeft[numTails] = {};
    int32_t tailRight[numTails] = {}, tailTargetRight[numTails] = {};
    int32_t smoothedTailLeft = 0, smoothedTailRight = 0;
    uint32_t movingTails = 0;                          // a bit per tail that may still change
    int64_t restingTailLeft = 0, restingTailRight = 0; // the sums of the others
    uint16_t tailWait[numTails] = {};                  // blocks until the tail starts (a delay byte of 255 waits 256)
    int16_t tailDecayRate[numTails] = {};
    int16_t noiseFilterLeft = 0, noiseFilterRight = 0;
    int16_t drumGainLeft[KitPatch::numSlots] = {}, drumGainRight[KitPatch::numSlots] = {};
    int16_t drumReverbSend[KitPatch::numSlots] = {};
    uint8_t sampleVoiceNote[numSampleVoices] = { 255, 255, 255, 255 };
    uint8_t sampleVoiceGainIndex[numSampleVoices] = { 9, 9, 9, 9 };
    uint8_t voiceChannel[9] = {};
    uint8_t sampleVoiceChannel[numSampleVoices] = {};
    int16_t rampRows[3][32] = {};

    /** Wires the kit to the engine's buses, noise block and request queue. */
    void init (StereoBlock32* mix, StereoBlock32* send, const int16_t (*noise)[32], SampleRequestQueue* queue) noexcept;
    /** Keeps the kit patch and sample set and derives every voice's coefficients and gains. */
    void setPatch (const KitPatch* patch, const stSampleSet* set) noexcept;
    void noteOn (int channel, int note, int velocity) noexcept;
    void release (int channel, int note, int velocity) noexcept;
    /** The shake controller, for channel 0 or the shaker's channel. */
    void shake (int value, int channel) noexcept;
    /** Every voice and tail silent, trigger state cleared. */
    void silence() noexcept;
    /** Tails into mainMix (overwriting it), then every sounding voice mixed in. */
    void render() noexcept;
    /** render() in two steps around the shaker's low-pass, which the engine
        runs beside the synth parts' filters: beginRender() renders all but
        the shaker's filters and mixing, and is true when shaker.lowpass is to
        filter shaker.out; endRender() takes that filtered block (nullptr:
        the shaker filters it itself) and mixes the shaker in. The mix is a
        sum modulo 2^32, so the shaker's place in it changes nothing. */
    bool beginRender() noexcept;
    void endRender (const int16_t* shakerLowPassed) noexcept;

    float noteFrequency (int note) const noexcept;

private:
    void startTail (int tail, int32_t A, const DrumMix& mix, int gainIndex) noexcept;
    void noteOnSampleDrum (int channel, int note, int velocity, int patchIndex) noexcept;
    void mixVoice (int gainIndex, const int16_t* block) noexcept;
    bool shakerPending = false;
};
