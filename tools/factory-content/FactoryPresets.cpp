/*
 * Builds the factory sounds as preset records and saves one file for each. Synth sounds are short
 * lists of settings laid over baseSynth(); drum kits are the engine's default kit with some bytes
 * and mix values changed. makeFactoryPresets() turns each Design into a PresetEntry, writes the
 * parameter bytes into its patch tree, saves it and keeps a reference with part, name and file
 * name. Songs look these references up by name with findPreset(), so the presets have to be made
 * first, and a renamed sound has to be renamed in the song designs too.
 */
#include "FactoryPresets.h"
#include "FactoryTables.h"

#include "audio/engine/EngineParameterTables.h"
#include "audio/engine/EnginePatchDefaults.h"
#include "content/library/PresetEntry.h"
#include "device/state/LumoCymbalPatch.h"
#include "device/state/LumoDrumPatch.h"
#include "device/state/LumoShakerPatch.h"
#include "foundation/FileNames.h"

#include <initializer_list>
#include <utility>

namespace
{
using Setting = std::pair<int, int>;
using Settings = std::initializer_list<Setting>;

// Writes index and value pairs into a parameter block and leaves the other bytes alone, which is
// what lets a design list just its differences. If an index occurs twice, the later pair wins.
template <typename Block>
void apply (Block& block, Settings settings)
{
    // The cast keeps the low eight bits, so values have to lie between 0 and 255; 256 would be
    // stored as 0.
    for (const auto& [index, value] : settings)
        block[index] = (uint8_t) value;
}

// Finds a voice by its type and index property rather than by its place among the children, so the
// order within the kit record does not matter. A child without the property counts as index 0. The
// returned tree refers to the same node, so writing to it changes the kit.
juce::ValueTree findVoice (const juce::ValueTree& kit, const juce::Identifier& type, int index)
{
    for (const auto& child : kit)
        if (child.hasType (type) && (int) child.getProperty (LumoDrumPatch::IndexPropertyId, 0) == index)
            return child;
    // No return statement follows, so the function depends on fail() not coming back.
    FactoryStaging::fail ("the kit record has no " + type.toString() + " " + juce::String (index));
}

// Copies a KitPatch into the kit's tree voice by voice: the engine bytes go through the parameter
// tables, the mix values are set as single properties. kitNode is passed by value, but a ValueTree
// is a handle to shared data, so the caller's record is what changes.
void writeKit (juce::ValueTree kitNode, const KitPatch& kit)
{
    for (int i = 0; i < KitPatch::numDrums; ++i)
    {
        auto drum = findVoice (kitNode, LumoDrumPatch::DrumPatchId, i);
        writeEngineTable (drum, drum_voice_parameters, kit.drums[i].bytes);
        const auto& mix = kit.drumMixes[i];
        setKnown (drum, LumoDrumPatch::LevelPropertyId, mix.level);
        setKnown (drum, LumoDrumPatch::PanPropertyId, mix.pan);
        setKnown (drum, LumoDrumPatch::TailLevelPropertyId, mix.tailLevel);
        setKnown (drum, LumoDrumPatch::TailDelayPropertyId, mix.tailDelay);
        setKnown (drum, LumoDrumPatch::TailDecayPropertyId, mix.tailDecay);
        setKnown (drum, LumoDrumPatch::FxPropertyId, mix.fx);
        // The note is held in the KitPatch beside the voices, not in the voice bytes or the mix,
        // so it is written separately. For drum 0 of punchyKit() this writes 30.
        setKnown (drum, LumoDrumPatch::NotePropertyId, kit.drumNotes[i]);
    }
    for (int i = 0; i < KitPatch::numCymbals; ++i)
    {
        auto cymbal = findVoice (kitNode, LumoCymbalPatch::CymbalPatchId, i);
        writeEngineTable (cymbal, cymbal_voice_parameters, kit.cymbals[i].bytes);
        // Cymbals take level, pan and fx from their mix; the tail properties and the note written
        // for drums have no counterpart here.
        const auto& mix = kit.cymbalMixes[i];
        setKnown (cymbal, LumoCymbalPatch::LevelPropertyId, mix.level);
        setKnown (cymbal, LumoCymbalPatch::PanPropertyId, mix.pan);
        setKnown (cymbal, LumoCymbalPatch::FxPropertyId, mix.fx);
    }
    // A KitPatch holds a single shaker, so the type alone is enough to find it.
    auto shaker = kitNode.getChildWithName (LumoShakerPatch::ShakerPatchId);
    writeEngineTable (shaker, shaker_voice_parameters, kit.shaker.bytes);
    setKnown (shaker, LumoShakerPatch::LevelPropertyId, kit.shakerMix.level);
    setKnown (shaker, LumoShakerPatch::PanPropertyId, kit.shakerMix.pan);
    setKnown (shaker, LumoShakerPatch::FxPropertyId, kit.shakerMix.fx);
}

/** What every synth sound starts from: one sawtooth through an open
    low-pass filter, a plain envelope, no waveguide, no modulation. */
SynthPatch baseSynth()
{
    using namespace SynthParam;
    // The braces value-initialise the patch, so a parameter missing from the list below still has
    // a defined value. osc2Mix is one of these: a design sets it when it wants the second
    // oscillator.
    SynthPatch p {};
    apply (p, { { octave, 1 },
                { osc1Multiplier, 1 },
                { osc1Mix, 200 },
                { osc2Multiplier, 1 },
                { ampEnvPeakVelocity, 150 },
                { ampEnvDecay, 40 },
                { ampEnvSustain, 200 },
                { ampEnvSustainVelocity, 100 },
                { ampEnvRelease, 20 },
                { filterEnvPeakVelocity, 180 },
                { filterEnvDecay, 40 },
                { filterEnvRelease, 20 },
                { vca2EnvPeakVelocity, 150 },
                { vca2EnvDecay, 40 },
                { vca2EnvSustain, 200 },
                { vca2EnvRelease, 20 },
                { wgPitch, 1 },
                { filterCutoff, 160 },
                { filterCutoffKey, 50 },
                { filterCutoffEnv, 30 },
                { filterResonance, 40 },
                { lfoRate, 120 },
                { outputLevel, 60 },
                { reverbLevel, 60 },
                { delayLevel, 30 } });
    return p;
}

// Lays a design's settings over the base sound. The base has to go in first so that the design
// wins where both name a parameter: Sub Bass turns octave from 1 to 0 and reverbLevel from 60 to
// 0, while its lfoRate stays at 120.
SynthPatch synth (Settings settings)
{
    auto p = baseSynth();
    apply (p, settings);
    return p;
}

// One sound before it becomes a preset. The part decides which patch is written: kitPatch for
// Drums, synthPatch for the others. The patch that does not apply is left as {} and ignored.
struct Design
{
    LumoMode::ModeId part;
    // Also the key by which findPreset() matches a song's part to this sound. The first match is
    // taken, so names have to be unique across all parts.
    const char* name;
    // Fixed in the source so that each run gives the preset the same identity. The digits are part
    // of the file name too, so changing them renames the file.
    const char* uuid;
    const char* description;
    juce::StringArray tags;
    SynthPatch synthPatch;
    KitPatch kitPatch;
};

// Works on a copy of the engine's default kit, so voices and bytes not named here keep their
// defaults. Drum 0 is the kick, drum 1 the snare and cymbal 0 the closed hat.
KitPatch punchyKit()
{
    using namespace DrumParam;
    auto k = EnginePatchDefaults::defaultKitPatch;
    // A short, bright kick with more click and drive; a snare with a hard
    // crack; tight closed hats.
    apply (k.drums[0], { { ampVelocity, 150 },
                         { snapLevel, 96 },
                         { bendDepth, 88 },
                         { bendTime, 9 },
                         { decayHold, 44 },
                         { fuzz, 24 } });
    k.drumNotes[0] = 30;
    k.drumMixes[0].level = 235;
    apply (k.drums[1], { { snapLevel, 215 }, { decayRelease, 40 }, { decayHold, 20 }, { ensnare, 235 } });
    k.drumMixes[1].level = 175;
    // CymbalParam is spelled out because the using directive above brings in DrumParam, whose
    // decayRelease is the index for drum voices.
    k.cymbals[0][CymbalParam::decayRelease] = 30;
    k.cymbalMixes[0].level = 120;
    return k;
}

// Made like punchyKit(), from a fresh copy of the defaults, so the two kits do not affect each
// other. The drum notes are not touched here, so drum 0 keeps its default note instead of 30.
KitPatch brushedKit()
{
    using namespace DrumParam;
    auto k = EnginePatchDefaults::defaultKitPatch;
    // A soft, round kick; a snare that is nearly all wire noise, long and
    // flammed like a brush sweep; darker, longer hats; more room.
    apply (k.drums[0], { { snapLevel, 18 }, { bendDepth, 40 }, { decayHold, 62 }, { fuzz, 0 } });
    k.drumMixes[0].level = 190;
    apply (k.drums[1], { { snapLevel, 70 },
                         { ensnare, 255 },
                         { grit, 140 },
                         { decayRelease, 95 },
                         { decayHold, 48 },
                         { flamCount, 2 },
                         { flamRate, 70 },
                         { fuzz, 0 } });
    k.drumMixes[1].level = 130;
    k.drumMixes[1].fx = 170;
    // Both names need their CymbalParam prefix, since unqualified names in this function are
    // looked up in DrumParam.
    apply (k.cymbals[0], { { CymbalParam::filterCutoff, 96 }, { CymbalParam::decayRelease, 70 } });
    k.cymbalMixes[0].level = 100;
    // Cymbal 2 changes in its fx value alone; its sound, level and pan stay as in the default kit.
    k.cymbalMixes[2].fx = 60;
    return k;
}

// The order of this list is the order in which files and references come out, so the two sounds of
// a part stay together. Entries are filled by position: a kit needs {} in the synth slot, and a
// synth sound {} in the kit slot.
std::vector<Design> designs()
{
    using namespace SynthParam;
    std::vector<Design> list;
    list.push_back ({ LumoMode::Drums,
                      "Punchy Kit",
                      "0dcd2422986b4e9ebab5721135551d3f",
                      "A tight electronic kit: driven kick, cracking snare, closed hats.",
                      { "punchy", "electronic" },
                      {},
                      punchyKit() });
    list.push_back ({ LumoMode::Drums,
                      "Brushed Kit",
                      "cc91e7e9c97c46bea58097fa396aca4d",
                      "A soft kit for slow grooves: round kick, brushed snare, dark hats.",
                      { "brushes", "acoustic", "soft" },
                      {},
                      brushedKit() });

    // Bass parts play an octave below the other synth parts.
    list.push_back ({ LumoMode::Bass,
                      "Sub Bass",
                      "787794a47d0144098d3984855a2117cc",
                      "A deep, clean sub: triangle with a quiet octave above.",
                      { "sub", "deep" },
                      synth ({ { octave, 0 },
                               { osc1Ramp2Start, 255 },
                               { osc1Ramp2End, 255 },
                               { osc1Mix, 230 },
                               { osc2Multiplier, 2 },
                               { osc2Ramp2Start, 255 },
                               { osc2Ramp2End, 255 },
                               { osc2Mix, 40 },
                               { ampEnvAttack, 2 },
                               { ampEnvDecay, 50 },
                               { ampEnvSustain, 230 },
                               { ampEnvRelease, 10 },
                               { filterCutoff, 95 },
                               { filterCutoffKey, 0 },
                               { filterCutoffEnv, 10 },
                               { filterResonance, 0 },
                               { outputLevel, 90 },
                               { reverbLevel, 0 },
                               { delayLevel, 0 } }),
                      {} });
    // The snap comes from a filter that starts low and is moved mostly by its envelope:
    // filterCutoff falls from the base's 160 to 60, filterCutoffEnv rises from 30 to 85, and
    // filterEnvDecay shortens from 40 to 26. Raising the cutoff alone would flatten the effect.
    list.push_back ({ LumoMode::Bass,
                      "Acid Pluck",
                      "ba006a8fde9f4f3a9c92f5ad2307ddbc",
                      "A squelchy plucked bass: resonant filter snapping shut after each note.",
                      { "acid", "pluck" },
                      synth ({ { synthMode, 1 },
                               { octave, 0 },
                               { osc1Mix, 220 },
                               { osc2Ramp3Start, 255 },
                               { osc2Ramp3End, 255 },
                               { osc2Mix, 60 },
                               { osc2Detune, 6 },
                               { ampEnvAttack, 0 },
                               { ampEnvDecay, 34 },
                               { ampEnvSustain, 110 },
                               { ampEnvRelease, 9 },
                               { filterEnvPeakVelocity, 220 },
                               { filterEnvDecay, 26 },
                               { filterCutoff, 60 },
                               { filterCutoffKey, 60 },
                               { filterCutoffEnv, 85 },
                               { filterResonance, 205 },
                               { outputLevel, 70 },
                               { reverbLevel, 20 },
                               { delayLevel, 50 },
                               { modSource1_1Destination, 0 },
                               { modSource1_1Weight, 20 } }),
                      {} });

    // Both oscillators sit at 140 in place of the base's single one at 200, and osc2Detune sets
    // them apart. The base lists no attack, so the slow swell rests on ampEnvAttack 42 and
    // filterEnvAttack 48.
    list.push_back (
        { LumoMode::Chords,
          "Warm Pad",
          "86466525e39a45c381c48b7e286b5ff3",
          "Two detuned saws that swell in slowly and hang in the room.",
          { "pad", "warm" },
          synth (
              { { osc1Mix, 140 },        { osc2Mix, 140 },        { osc2Detune, 12 },         { osc2Vibrato, 2 },
                { lfoRate, 60 },         { ampEnvAttack, 42 },    { ampEnvPeakVelocity, 80 }, { ampEnvDecay, 70 },
                { ampEnvSustain, 220 },  { ampEnvRelease, 58 },   { filterCutoff, 120 },      { filterCutoffKey, 40 },
                { filterCutoffEnv, 25 }, { filterEnvAttack, 48 }, { filterEnvDecay, 80 },     { filterEnvSustain, 150 },
                { filterResonance, 50 }, { reverbLevel, 200 },    { delayLevel, 60 },         { outputLevel, 40 } }),
          {} });
    // osc2Multiplier 2 gives the octave. The vca2 envelope drops from the base's sustain of 200 to
    // 0 with a decay of 12, so what it shapes dies away quickly, while the amplitude envelope
    // still holds at 80.
    list.push_back (
        { LumoMode::Chords,
          "Bright Keys",
          "56727662e01b454d848c1b98bcb4e3d7",
          "Percussive electric keys: a pulse and a bell-like octave with a soft click.",
          { "keys", "bright" },
          synth ({ { osc1Ramp1Start, 60 },   { osc1Ramp1End, 60 },    { osc1Ramp3Start, 255 }, { osc1Ramp3End, 255 },
                   { osc1Mix, 160 },         { osc2Multiplier, 2 },   { osc2Ramp2Start, 255 }, { osc2Ramp2End, 255 },
                   { osc2Mix, 90 },          { noiseMix, 30 },        { envSelect, 2 },        { vca2EnvDecay, 12 },
                   { vca2EnvSustain, 0 },    { ampEnvDecay, 52 },     { ampEnvSustain, 80 },   { ampEnvRelease, 26 },
                   { filterCutoff, 170 },    { filterCutoffKey, 90 }, { filterCutoffEnv, 45 }, { filterEnvDecay, 42 },
                   { filterEnvSustain, 40 }, { reverbLevel, 110 },    { delayLevel, 40 },      { outputLevel, 50 } }),
          {} });

    // Octave is left out, so the base's 1 applies where the bass sounds set 0. Both oscillators
    // get the same vibrato of 4, unlike Warm Pad, where the second alone has it.
    list.push_back ({ LumoMode::Lead,
                      "Saw Lead",
                      "d3f3d1e4a27a444bbe17a1c92de78578",
                      "A bold lead of two saws with vibrato and a resonant edge.",
                      { "lead", "saw" },
                      synth ({ { osc1Mix, 190 },
                               { osc2Mix, 150 },
                               { osc2Detune, 9 },
                               { osc1Vibrato, 4 },
                               { osc2Vibrato, 4 },
                               { lfoRate, 150 },
                               { ampEnvAttack, 2 },
                               { ampEnvSustain, 210 },
                               { ampEnvRelease, 22 },
                               { filterCutoff, 165 },
                               { filterCutoffKey, 60 },
                               { filterCutoffEnv, 30 },
                               { filterResonance, 95 },
                               { filterEnvDecay, 38 },
                               { filterEnvSustain, 90 },
                               { reverbLevel, 90 },
                               { delayLevel, 110 },
                               { outputLevel, 55 },
                               { modSource1_1Destination, 0 },
                               { modSource1_1Weight, 16 } }),
                      {} });
    // With ampEnvSustain at 0 instead of the base's 200, a held note fades out instead of holding.
    // The vca2 envelope does the same with a shorter decay, 30 against 85, and filterCutoffEnv 0
    // removes the filter movement the base would add.
    list.push_back (
        { LumoMode::Lead,
          "Soft Bell",
          "ee9a80dd61e24a83b644d436f06915ab",
          "A gentle bell: triangles and a fading ring-modulated shimmer.",
          { "bell", "soft" },
          synth ({ { osc1Ramp2Start, 255 }, { osc1Ramp2End, 255 },   { osc1Mix, 170 },       { osc2Multiplier, 3 },
                   { osc2Detune, 20 },      { osc2Ramp2Start, 255 }, { osc2Ramp2End, 255 },  { osc2Mix, 70 },
                   { ringMod, 110 },        { envSelect, 5 },        { vca2EnvDecay, 30 },   { vca2EnvSustain, 0 },
                   { ampEnvAttack, 1 },     { ampEnvDecay, 85 },     { ampEnvSustain, 0 },   { ampEnvRelease, 60 },
                   { filterCutoff, 205 },   { filterCutoffKey, 40 }, { filterCutoffEnv, 0 }, { filterResonance, 0 },
                   { reverbLevel, 190 },    { delayLevel, 80 },      { outputLevel, 50 } }),
          {} });
    return list;
}
} // namespace

// Makes and saves the sounds one at a time. New files are added at the end of the caller's list,
// and the references are returned in the same order as designs().
std::vector<FactoryPresetRef> makeFactoryPresets (const FactoryStaging& staging, FactoryFiles& files)
{
    std::vector<FactoryPresetRef> refs;
    for (const auto& design : designs())
    {
        // The part is given at construction, and the code below counts on getSynthOrKitPatch()
        // yielding the matching record: a kit for Drums, a synth patch for the rest.
        PresetEntry preset (design.part);
        // Parsed once, so that the record and the file name carry the same text.
        const juce::Uuid uuid (design.uuid);
        preset.setValue (uuid.toString(), MediaEntry::uuidId, true);
        preset.setValue (juce::String (design.name), MediaEntry::nameId, true);
        preset.setValue (juce::String (design.description), MediaEntry::descriptionId, true);
        preset.setValue (juce::String ("Nuvrasol"), MediaEntry::artistId, true);
        preset.setTagList (design.tags);
        preset.setValue (true, MediaEntry::factoryId, true);
        preset.setValue (true, MediaEntry::readOnlyId, true);

        // The bytes reach the saved file through this tree, so it has to be filled before save()
        // is called.
        auto patch = preset.getSynthOrKitPatch();
        if (design.part == LumoMode::Drums)
            writeKit (patch, design.kitPatch);
        else
            writeEngineTable (patch, synth_voice_parameters, design.synthPatch.bytes);

        // Named as the application names the files it saves.
        const auto fileName = removeFileNameProhibitedCharacters (juce::String (design.name) + "_" + uuid.toString() +
                                                                  PresetEntry::fileExtension);
        // Files are sorted into a folder per part, but the reference keeps the bare file name; the
        // part stored beside it tells which folder.
        const auto path = "Presets/" + juce::String (LumoModeId::partShortNames[design.part]) + "/" + fileName;
        files.push_back (staging.save (preset, path));
        refs.push_back ({ design.part, design.name, fileName });
    }
    return refs;
}

// Names are compared exactly, including case. The result refers to an element of the caller's
// vector, so it is valid as long as that vector lives and is not changed.
const FactoryPresetRef& findPreset (const std::vector<FactoryPresetRef>& presets, const juce::String& name)
{
    for (const auto& preset : presets)
        if (preset.name == name)
            return preset;
    FactoryStaging::fail ("no factory preset is called " + name);
}
