#pragma once

#include "audio/engine/KitPatch.h"
#include "audio/engine/MixerPatch.h"
#include "audio/engine/SynthPatch.h"

/** The constant blocks the engine host installs at construction and the
    sample importer writes. */
namespace EnginePatchDefaults
{
extern const SynthPatch defaultLeadPatch;
extern const SynthPatch cleanSamplePlaybackPatch;
extern const DrumVoicePatch defaultSyntheticDrums[KitPatch::numDrums];
extern const CymbalVoicePatch defaultCymbals[KitPatch::numCymbals];
extern const SampleDrumVoicePatch defaultSampleDrum;
extern const uint8_t defaultSampleMidiNotes[KitPatch::numSampleDrums];
/** The MIDI note of every kit slot at construction; the patch loader resets to it. */
extern const uint8_t defaultMidiNotes[KitPatch::numSlots];
/** The whole construction kit. */
extern const KitPatch defaultKitPatch;
extern const MixerPatch defaultMixerParams;
} // namespace EnginePatchDefaults
