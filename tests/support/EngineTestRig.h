/*
 * Connects the synths, the drum kit and the effects through shared members and steps them one
 * block at a time. The parts render into the main and send buses, the send bus feeds reverb and
 * delay, and their output returns to the main bus. In each block beginBlock comes first and
 * runEffects last.
 */
#pragma once

#include "audio/engine/BlockDelay.h"
#include "audio/engine/DrumKit.h"
#include "audio/engine/EffectReturn.h"
#include "audio/engine/EnginePatchDefaults.h"
#include "audio/engine/MonoSynth.h"
#include "audio/engine/NoiseGenerator.h"
#include "audio/engine/PolySynth.h"
#include "audio/engine/Reverb2.h"
#include "audio/engine/SendDecimator.h"
#include "audio/engine/SynthScratch.h"

#include <cstring>
#include <memory>
#include <vector>

/** Test and benchmark support: the engine's parts wired as the engine wires
    them (noise block, request queue, shared scratch, buses, effects), so the
    voices can be driven and rendered headless block by block. */
struct EngineTestRig
{
    NoiseGenerator noise;
    SampleRequestQueue queue;
    EngineSampleSlot slots[4];
    SynthScratch scratch {};
    PolySynth<6> poly;
    MonoSynth mono;
    DrumKit kit;
    StereoBlock32 mainMix {};
    StereoBlock32 fxSend {};
    SendDecimator decimator;
    Reverb2 reverb;
    BlockDelay delay;
    EffectReturn reverbReturn, delayReturn;
    SynthPatch synthPatch = EnginePatchDefaults::defaultLeadPatch;
    KitPatch kitPatch = EnginePatchDefaults::defaultKitPatch;
    MixerPatch mixerPatch = EnginePatchDefaults::defaultMixerParams;

    EngineTestRig()
    {
        /* The parts keep these addresses, since their render calls take no arguments. A copied rig
           would have parts pointing into the original, so keep a rig in place. Both synths share
           one scratch and must run one after the other. */
        poly.init (&scratch, noise.noiseBlock[0], &queue);
        mono.init (&scratch, noise.noiseBlock[0], &queue);
        kit.init (&mainMix, &fxSend, noise.noiseBlock, &queue);
        applyPatches();
    }

    void applyPatches (const stSampleSet* synthSet = nullptr, const stSampleSet* kitSet = nullptr)
    {
        poly.setPatch (&synthPatch, synthSet);
        mono.setPatch (&synthPatch, synthSet);
        kit.setPatch (&kitPatch, kitSet);
        /* The delay and reverb settings are read from mixerPatch here, so changing them needs
           another call. The two return levels are read in each runEffects and need none. */
        delay.setPatch (mixerPatch[MixerParam::delayPatch_time], mixerPatch[MixerParam::delayPatch_lowCut],
                        mixerPatch[MixerParam::delayPatch_lowPass], mixerPatch[MixerParam::delayPatch_feedback],
                        mixerPatch[MixerParam::delayPatch_tempoSync], 120.0f);
        reverb.setPatch (mixerPatch[MixerParam::reverbPatch_time], mixerPatch[MixerParam::reverbPatch_damping]);
    }

    /** Start of a block: requests served, fresh noise, empty send bus. */
    void beginBlock()
    {
        /* The queue is served only here, so a sample requested while rendering is answered at the
           start of the next block at the earliest. */
        queue.serve (slots);
        noise.generate();
        std::memset (fxSend, 0, sizeof (fxSend));
    }

    void mixPart (const int16_t* s, int16_t gain, int16_t send)
    {
        /* Equal gains left and right keep the part in the centre. The send does not depend on the
           gain, so a part with gain 0 can still feed the effects. */
        mixMono16Channel (mainMix, s, gain, gain);
        mixMono16Channel (fxSend, s, send, send);
    }

    void runEffects()
    {
        int16_t reverbIn[16], delayIn[16], left[16], right[16], delayed[16];
        /* Both inputs are taken from the send bus before any return is added, and the returns go
           to mainMix, so neither effect feeds the other. */
        decimator.process (fxSend, reverbIn, delayIn);
        reverb.process (reverbIn, noise.noiseBlock[0], left, right);
        reverbReturn.add (mainMix, left, right, EffectReturn::reverbGain (mixerPatch[MixerParam::reverbLevel]));
        delay.process (delayIn, delayed);
        delayReturn.add (mainMix, delayed, nullptr, EffectReturn::delayGain (mixerPatch[MixerParam::delayLevel]));
    }

    /** One whole block of every part, mixed with fixed gains, through both effects. */
    void renderBlock()
    {
        beginBlock();
        /* The kit was given both buses in init and needs no mixPart, while each synth only fills
           its output. All parts must be done before runEffects reads the send bus. */
        kit.render();
        poly.process();
        mixPart (poly.output, 6000, 3000);
        mono.process();
        mixPart (mono.output, 6000, 3000);
        runEffects();
    }
};

/** A sample set with its own slot data, for tests and benchmarks. */
struct TestSampleSet
{
    stSampleSet set;
    stSampleInfo infos[stSampleSet::numSlots];
    std::vector<int16_t> data[stSampleSet::numSlots];
    const int16_t* pointers[stSampleSet::numSlots] = {};

    explicit TestSampleSet (int part = 0)
    {
        /* Id ranges lie 96 apart: part 0 starts at 0 and part 2 at 192. */
        set.sampleIdOffset = part * 96;
        set.numNoteRanges = 1;
        set.numVelocityRanges[0] = 1;
        /* Points into this object, as slot() does too, so it must stay alive and in place while a
           slot made from it is in use. */
        set.samples = infos;
    }

    void setSlot (int slot, std::vector<int16_t> frames, float pitch, int loopStart = 0, int loopEnd = 0)
    {
        /* The frames are moved, so length and pointer come from data[slot] afterwards. Refilling a
           slot can free its old samples, so nothing may still be playing them. */
        data[slot] = std::move (frames);
        infos[slot].length = (int32_t) data[slot].size();
        infos[slot].pitch = pitch;
        infos[slot].loopStart = loopStart;
        infos[slot].loopEnd = loopEnd;
        pointers[slot] = data[slot].data();
    }

    EngineSampleSlot slot() const { return { &set, pointers }; }
};
