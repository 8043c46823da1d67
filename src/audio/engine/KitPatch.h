#pragma once

#include "audio/engine/CymbalMix.h"
#include "audio/engine/DrumMix.h"
#include "audio/engine/EngineParameterTables.h"
#include "audio/engine/PatchBlock.h"

#include <cstdint>

/** One synthesised drum: row i of `drum_voice_parameters` describes byte i. */
using DrumVoicePatch = PatchBlock<20>;

namespace DrumParam
{
enum : int
{
    drumMode = 0,
    ampVelocity = 1,
    snapLevel = 2,
    snapColor = 3,
    bendDepth = 4,
    bendTime = 5,
    modulationRatio = 6,
    modulationDetune = 7,
    modulationDepth = 8,
    modulationVelocityDepth = 9,
    decayRelease = 10,
    decayHold = 11,
    ensnare = 12,
    grit = 13,
    flamCount = 14,
    flamRate = 15,
    fuzz = 16,
};
}

/** One cymbal: rows of `cymbal_voice_parameters`. */
using CymbalVoicePatch = PatchBlock<16>;

namespace CymbalParam
{
enum : int
{
    cymbalMode = 0,
    ampVelocity = 1,
    pitch = 2,
    color = 3,
    filterCutoff = 4,
    filterVelocity = 5,
    filterDecay = 6,
    decayRelease = 7,
    decayHold = 8,
    flamCount = 9,
    flamRate = 10,
};
}

/** The shaker: rows of `shaker_voice_parameters`. */
using ShakerVoicePatch = PatchBlock<12>;

namespace ShakerParam
{
enum : int
{
    shakerMode = 0,
    velocityResponse = 1,
    shakeResponse = 2,
    pitch = 3,
    resonance = 4,
    density = 5,
    decay = 6,
};
}

/** One sample drum: rows of `drum_sample_voice_parameters`. */
using SampleDrumVoicePatch = PatchBlock<28>;

namespace SampleDrumParam
{
enum : int
{
    drumMode = 0,
    ampVelocity = 1,
    snapVelocity = 2,
    snapLevel = 3,
    snapColor = 4,
    bendVelocity = 5,
    bendDepth = 6,
    bendTime = 7,
    gainRampStart = 8,
    gainRampEnd = 9,
    gainRampTime = 10,
    clipRampStart = 11,
    clipRampEnd = 12,
    clipRampTime = 13,
    fwRampStart = 14,
    fwRampEnd = 15,
    fwRampTime = 16,
    decayRelease = 17,
    decayHold = 18,
    flamCount = 26,
    flamRate = 27,
};
}

/** The drum part's 863-byte block: voice sub-blocks, their mixes, tuning
    notes, and per kit slot (0..4 drums, 5..7 cymbals, 8 shaker, 9..24 sample
    drums) the MIDI note that plays it and its priority place. */
struct KitPatch
{
    static constexpr int numDrums = 5;
    static constexpr int numCymbals = 3;
    static constexpr int numSampleDrums = 16;
    static constexpr int numSlots = 25;
    static constexpr int firstCymbalSlot = 5;
    static constexpr int shakerSlot = 8;
    static constexpr int firstSampleDrumSlot = 9;

    DrumVoicePatch drums[numDrums];
    DrumMix drumMixes[numDrums];
    uint8_t drumNotes[numDrums];
    CymbalVoicePatch cymbals[numCymbals];
    CymbalMix cymbalMixes[numCymbals];
    ShakerVoicePatch shaker;
    CymbalMix shakerMix;
    SampleDrumVoicePatch sampleDrums[numSampleDrums];
    DrumMix sampleDrumMixes[numSampleDrums];
    uint8_t sampleDrumNotes[numSampleDrums];
    uint8_t midiNotes[numSlots];
    uint8_t priorities[numSlots];

    uint8_t* bytes() noexcept { return reinterpret_cast<uint8_t*> (this); }
    const uint8_t* bytes() const noexcept { return reinterpret_cast<const uint8_t*> (this); }

    /** The sub-block of drum, cymbal or sample drum `index`, or null when the
        index lies outside the kit (0..4, 0..2, 0..15): callers that take an
        index from outside data must not write past the block. */
    DrumVoicePatch* drum (int index) noexcept { return index >= 0 && index < numDrums ? &drums[index] : nullptr; }
    CymbalVoicePatch* cymbal (int index) noexcept
    {
        return index >= 0 && index < numCymbals ? &cymbals[index] : nullptr;
    }
    SampleDrumVoicePatch* sampleDrum (int index) noexcept
    {
        return index >= 0 && index < numSampleDrums ? &sampleDrums[index] : nullptr;
    }

    /** Brings every voice byte within its row's range. */
    void clampToRanges() noexcept
    {
        for (auto& d : drums)
            drum_voice_parameters.clampBlock (d.bytes);
        for (auto& c : cymbals)
            cymbal_voice_parameters.clampBlock (c.bytes);
        shaker_voice_parameters.clampBlock (shaker.bytes);
        for (auto& d : sampleDrums)
            drum_sample_voice_parameters.clampBlock (d.bytes);
    }
};

static_assert (sizeof (KitPatch) == 863);
