/*
 * Builds the constant byte blocks that stand for a default sound: two synth patches, the drum,
 * cymbal and sample-drum voices, a full kit and the mixer. Small helpers turn readable numbers
 * into bytes, either as pairs of index and value or as a plain list in byte order. The kit is
 * assembled from the voice tables and the note list, so those have to be defined above it: objects
 * in one source file are initialised from top to bottom. The patch loaders use the note list and
 * the mixer block as the starting point for presets that leave values out.
 */
#include "audio/engine/EnginePatchDefaults.h"

#include <initializer_list>
#include <utility>

namespace
{
using Setting = std::pair<int, int>;

// Settings are placed by index, so their order in the list is free, and if an index appears twice
// the later one wins. The index is not checked against the block's size; the named constants have
// to keep it in range.
template <typename Block>
Block makeBlock (std::initializer_list<Setting> settings)
{
    // Bytes that no setting names keep the value that Block {} gives them.
    Block b {};
    // Settings are int so that signed values can be written as such; the cast stores them modulo
    // 256, which makes a weight of -40 the byte 216.
    for (const auto& [index, value] : settings)
        b[index] = (uint8_t) value;
    return b;
}
} // namespace

namespace EnginePatchDefaults
{
using namespace SynthParam;

// The mode, the octave and both envelope sustain levels are not listed and so keep their initial
// bytes. The same goes for the destinations that belong to modSource2_3Weight, modSource3_1Weight
// and modSource3_3Weight: their weights act on whichever destination that initial byte selects, so
// adding a destination here redirects an existing weight.
const SynthPatch defaultLeadPatch = makeBlock<SynthPatch> ({ { osc1Multiplier, 1 },
                                                             { osc1Mix, 62 },
                                                             { osc2Multiplier, 2 },
                                                             { osc2Mix, 62 },
                                                             { ringMod, 146 },
                                                             { noiseMix, 58 },
                                                             { osc1Ramp1Start, 255 },
                                                             { osc1Ramp1End, 35 },
                                                             { osc1Ramp2Start, 255 },
                                                             { osc1Ramp2End, 255 },
                                                             { osc1Ramp3Start, 255 },
                                                             { osc1Ramp3End, 129 },
                                                             { osc1Ramp3Time, 20 },
                                                             { osc2Ramp1Start, 244 },
                                                             { osc2Ramp2Start, 130 },
                                                             { osc2Ramp2End, 255 },
                                                             { osc2Ramp2Time, 69 },
                                                             { ampEnvAttack, 1 },
                                                             { ampEnvPeakVelocity, 183 },
                                                             { ampEnvDecay, 11 },
                                                             { ampEnvRelease, 23 },
                                                             { filterEnvAttack, 1 },
                                                             { filterEnvPeakVelocity, 220 },
                                                             { filterEnvDecay, 37 },
                                                             { filterEnvRelease, 4 },
                                                             { wgPitch, 3 },
                                                             { wgRegeneration, 193 },
                                                             { wgDampOnHold, 176 },
                                                             { wgDampOnRelease, 117 },
                                                             { wgMixBack, 255 },
                                                             { wgMixForward, 62 },
                                                             { wgLFOMod, 31 },
                                                             { filterCutoff, 67 },
                                                             { filterCutoffKey, 115 },
                                                             { filterCutoffEnv, 63 },
                                                             { lfoRate, 145 },
                                                             { outputLevel, 53 },
                                                             { reverbLevel, 150 },
                                                             { delayLevel, 123 },
                                                             { modSource2_1Destination, 3 },
                                                             { modSource2_1Weight, 1 },
                                                             { modSource2_2Destination, 5 },
                                                             { modSource2_2Weight, 1 },
                                                             { modSource2_3Weight, 44 },
                                                             { modSource3_1Weight, 40 },
                                                             { modSource3_2Destination, 6 },
                                                             { modSource3_2Weight, 1 },
                                                             { modSource3_3Weight, -40 },
                                                             { modSource4_1Destination, 6 },
                                                             { modSource4_1Weight, 1 },
                                                             { modSource4_2Destination, 1 },
                                                             { modSource4_2Weight, 19 } });

// Differs from the lead patch in more than levels: it selects synthMode 4, sets both envelope
// sustains to 255 and lists no osc2Mix. osc1Ramp1Start and osc1Ramp1End are both 20, so change
// them together to keep the two ends equal. modSource2_2Weight has no destination beside it and
// uses the initial one.
const SynthPatch cleanSamplePlaybackPatch = makeBlock<SynthPatch> ({ { synthMode, 4 },
                                                                     { octave, 1 },
                                                                     { osc1Multiplier, 1 },
                                                                     { osc1Mix, 200 },
                                                                     { osc2Multiplier, 1 },
                                                                     { osc1Ramp1Start, 20 },
                                                                     { osc1Ramp1End, 20 },
                                                                     { ampEnvPeakVelocity, 240 },
                                                                     { ampEnvDecay, 20 },
                                                                     { ampEnvSustain, 255 },
                                                                     { ampEnvSustainVelocity, 224 },
                                                                     { ampEnvRelease, 30 },
                                                                     { filterEnvPeakVelocity, 255 },
                                                                     { filterEnvDecay, 40 },
                                                                     { filterEnvSustain, 255 },
                                                                     { filterEnvSustainVelocity, 255 },
                                                                     { filterEnvRelease, 200 },
                                                                     { wgPitch, 1 },
                                                                     { wgDampOnRelease, 200 },
                                                                     { filterCutoff, 98 },
                                                                     { filterCutoffEnv, 99 },
                                                                     { lfoRate, 120 },
                                                                     { reverbLevel, 30 },
                                                                     { delayLevel, 10 },
                                                                     { modSource1_1Destination, 2 },
                                                                     { modSource1_1Weight, 15 },
                                                                     { modSource2_1Destination, 10 },
                                                                     { modSource2_1Weight, 5 },
                                                                     { modSource2_2Weight, 45 },
                                                                     { modSource3_1Destination, 3 },
                                                                     { modSource3_1Weight, 35 } });

namespace
{
// Byte order of drum_voice_parameters: mode, ampVelocity, snapLevel, snapColor, bendDepth,
// bendTime, modulationRatio, modulationDetune, modulationDepth, modulationVelocityDepth,
// decayRelease, decayHold, ensnare, grit, flamCount, flamRate, fuzz.
DrumVoicePatch drumFrom (std::initializer_list<int> values)
{
    // Values go in by position, so the list must follow the byte order above without gaps: leaving
    // one out shifts each later value to the wrong parameter. A shorter list leaves the last bytes
    // at their initial value, and a longer one would write past the block.
    DrumVoicePatch d {};
    int i = 0;
    // The cast stores a negative entry modulo 256: a modulationDetune of -11 becomes the byte 245.
    for (int v : values)
        d[i++] = (uint8_t) v;
    return d;
}

CymbalVoicePatch cymbalFrom (std::initializer_list<int> values)
{
    // Works by position like drumFrom, with the cymbal byte order given above defaultCymbals.
    CymbalVoicePatch c {};
    int i = 0;
    for (int v : values)
        c[i++] = (uint8_t) v;
    return c;
}

// Voices, mixes and notes are parallel arrays: entry i of each belongs to the same drum or cymbal,
// so reordering one means reordering the others.
KitPatch makeConstructionKit()
{
    KitPatch k {};
    // Reads a table defined further down in this file. That works because this function first runs
    // for defaultKitPatch, which is defined after the table.
    for (int i = 0; i < KitPatch::numDrums; ++i)
        k.drums[i] = defaultSyntheticDrums[i];
    // The second value of each row is the signed pan, such as -14 for the third drum. The closing
    // pair is not among the fields that the kit loader reads from a preset, so what is set here is
    // carried along in the block.
    const DrumMix drumMixes[KitPatch::numDrums] = { { 225, 0, 173, 0, 7, 0, { 0, 0 } },
                                                    { 160, 0, 117, 0, 10, 127, { 0, 0 } },
                                                    { 58, -14, 102, 83, 107, 133, { 0, 0 } },
                                                    { 182, 31, 0, 5, 9, 108, { 0, 0 } },
                                                    { 173, 12, 0, 0, 37, 105, { 0, 0 } } };
    // Not the notes that select the drums, which are in midiNotes: the first drum has 31 here and
    // 36 there. The kit loader fills the two from different properties, "note" and "midiNote".
    const uint8_t drumNotes[KitPatch::numDrums] = { 31, 42, 62, 43, 50 };
    for (int i = 0; i < KitPatch::numDrums; ++i)
    {
        k.drumMixes[i] = drumMixes[i];
        k.drumNotes[i] = drumNotes[i];
    }
    // Level comes first and the signed pan second, as in the drum rows, but a cymbal has no tail
    // values.
    const CymbalMix cymbalMixes[KitPatch::numCymbals] = { { 132, -13, 132, 0 },
                                                          { 110, -37, 138, 0 },
                                                          { 214, 28, 104, 0 } };
    for (int i = 0; i < KitPatch::numCymbals; ++i)
    {
        k.cymbals[i] = defaultCymbals[i];
        k.cymbalMixes[i] = cymbalMixes[i];
    }
    // Byte order of the shaker block. The loop's bound of 7 is written out separately, so it has
    // to change along with the list.
    const int shaker[] = { 0, 205, 91, 183, 103, 216, 137 };
    for (int i = 0; i < 7; ++i)
        k.shaker[i] = (uint8_t) shaker[i];
    k.shakerMix = { 76, 0, 144, 0 };
    // The sample-drum slots all start with the same voice, mix and note 48; what tells them apart
    // is their entry in midiNotes.
    for (int i = 0; i < KitPatch::numSampleDrums; ++i)
    {
        k.sampleDrums[i] = defaultSampleDrum;
        k.sampleDrumMixes[i] = { 200, 0, 0, 0, 0, 0, { 0, 0 } };
        k.sampleDrumNotes[i] = 48;
    }
    // Each slot's priority is its own number, so every place from 0 up is used once. The kit
    // loader stores its ranking in the same form, with slot order deciding where priorities are
    // equal.
    for (int i = 0; i < KitPatch::numSlots; ++i)
    {
        k.midiNotes[i] = defaultMidiNotes[i];
        k.priorities[i] = (uint8_t) i;
    }
    return k;
}
} // namespace

// One row per drum, in slot order, with 17 values for the 17 parameters. The eighth value,
// modulationDetune, is the only signed one: the -127 of the third drum is stored as 129.
const DrumVoicePatch defaultSyntheticDrums[KitPatch::numDrums] = {
    drumFrom ({ 0, 164, 48, 1, 64, 11, 12, 32, 69, 220, 4, 53, 0, 3, 0, 0, 2 }),
    drumFrom ({ 0, 255, 177, 2, 121, 255, 1, 52, 12, 96, 53, 24, 222, 255, 0, 89, 49 }),
    drumFrom ({ 1, 139, 255, 4, 18, 156, 1, -127, 0, 208, 36, 46, 137, 0, 9, 99, 109 }),
    drumFrom ({ 0, 208, 47, 3, 27, 29, 6, -11, 4, 25, 72, 44, 0, 0, 0, 97, 0 }),
    drumFrom ({ 0, 128, 44, 3, 20, 28, 6, -10, 0, 0, 60, 35, 0, 0, 0, 0, 0 })
};

// cymbalMode, ampVelocity, pitch, color, filterCutoff, filterVelocity, filterDecay,
// decayRelease, decayHold, flamCount, flamRate.
const CymbalVoicePatch defaultCymbals[KitPatch::numCymbals] = {
    cymbalFrom ({ 0, 255, 174, 102, 164, 238, 110, 44, 12, 3, 99 }),
    cymbalFrom ({ 0, 225, 171, 93, 122, 244, 68, 71, 27, 0, 0 }),
    cymbalFrom ({ 0, 255, 120, 100, 10, 190, 41, 90, 41, 0, 99 })
};

// Set by name rather than by position, since only three bytes are given; makeConstructionKit
// copies this one voice into each sample-drum slot.
const SampleDrumVoicePatch defaultSampleDrum =
    makeBlock<SampleDrumVoicePatch> ({ { SampleDrumParam::ampVelocity, 200 },
                                       { SampleDrumParam::decayRelease, 30 },
                                       { SampleDrumParam::decayHold, 255 } });

// The same sixteen notes, in the same order, as the end of defaultMidiNotes. Nothing ties the two
// lists together, so a change to one has to be made in the other as well.
const uint8_t defaultSampleMidiNotes[KitPatch::numSampleDrums] = { 37, 40, 41, 44, 46, 47, 48, 50,
                                                                   52, 53, 54, 55, 56, 57, 58, 59 };

// Slot order: five drums, three cymbals, the shaker, then sixteen sample drums. Together they take
// each note from 36 to 59 once, plus 70 for the shaker, so no two slots answer to the same note.
// The kit loader copies this list before reading a preset, which makes it the fallback for each
// voice without a "midiNote".
const uint8_t defaultMidiNotes[KitPatch::numSlots] = { 36, 38, 39, 43, 45, 42, 49, 51, 70, 37, 40, 41, 44,
                                                       46, 47, 48, 50, 52, 53, 54, 55, 56, 57, 58, 59 };

// Has to stay below the drum, cymbal and sample-drum tables. Placed above them, it could copy
// voices that are still all zero, and the compiler would not complain.
const KitPatch defaultKitPatch = makeConstructionKit();

// The MixerParam prefix matters: the using directive above brings in SynthParam, which has its own
// delayLevel and reverbLevel, so a bare name would compile and could set the wrong byte. The mixer
// loader starts from this block, and its rule for 1.0 patches repeats the levels 100 and 149 as
// plain numbers, so keep both places in step.
const MixerPatch defaultMixerParams = makeBlock<MixerPatch> ({ { MixerParam::partMixes0_level, 200 },
                                                               { MixerParam::partMixes0_fxA, 129 },
                                                               { MixerParam::partMixes0_fxB, 100 },
                                                               { MixerParam::partMixes1_level, 200 },
                                                               { MixerParam::partMixes1_fxA, 100 },
                                                               { MixerParam::partMixes1_fxB, 50 },
                                                               { MixerParam::partMixes2_level, 200 },
                                                               { MixerParam::partMixes2_fxA, 100 },
                                                               { MixerParam::partMixes2_fxB, 50 },
                                                               { MixerParam::drumsLevel, 200 },
                                                               { MixerParam::drumsReverbLevel, 255 },
                                                               { MixerParam::delayPatch_time, 72 },
                                                               { MixerParam::delayPatch_lowCut, 30 },
                                                               { MixerParam::delayPatch_lowPass, 255 },
                                                               { MixerParam::delayPatch_feedback, 100 },
                                                               { MixerParam::delayLevel, 100 },
                                                               { MixerParam::reverbPatch_time, 127 },
                                                               { MixerParam::reverbPatch_damping, 125 },
                                                               { MixerParam::reverbLevel, 149 } });
} // namespace EnginePatchDefaults
