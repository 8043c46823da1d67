/*
 * Binds a synth voice's tree properties to byte callbacks through one static table of 99
 * parameters. Defaults are written by walking the table, and a changed property is looked up in it
 * and sent to the matching callback of this record. The text property "mode" stands apart: it has
 * no table row and no callback, gets its own default and is read with getMode, which works on a
 * tree without needing a record. Table order matters beyond this class, so the positions given
 * below count rows from 0.
 */
#include "device/state/LumoSynthPatch.h"

// The node type and the property names as they appear in the tree. A tree that uses a different
// spelling would not match, and its value would not be found.
const juce::Identifier LumoSynthPatch::SynthPatchId ("SynthPatch");
// Holds text, not a byte, so it must stay out of the parameter table: there it would be given 0 as
// its default and reported as a number.
const juce::Identifier LumoSynthPatch::ModePropertyId ("mode");
// A separate property from "mode" in spite of the similar name. This one is a byte parameter and
// the first table row.
const juce::Identifier LumoSynthPatch::SynthModePropertyId ("synthMode");
const juce::Identifier LumoSynthPatch::OctavePropertyId ("octave");
// Each oscillator has multiplier, detune and mix in that order: osc1 takes positions 2 to 4 and
// osc2 takes 5 to 7.
const juce::Identifier LumoSynthPatch::Osc1MultiplierPropertyId ("osc1Multiplier");
const juce::Identifier LumoSynthPatch::Osc1DetunePropertyId ("osc1Detune");
const juce::Identifier LumoSynthPatch::Osc1MixPropertyId ("osc1Mix");
const juce::Identifier LumoSynthPatch::Osc2MultiplierPropertyId ("osc2Multiplier");
const juce::Identifier LumoSynthPatch::Osc2DetunePropertyId ("osc2Detune");
const juce::Identifier LumoSynthPatch::Osc2MixPropertyId ("osc2Mix");
// Positions 8 and 9, ringMod and noiseMix, stand between the oscillator mixes and the two vibrato
// rows at 10 and 11.
const juce::Identifier LumoSynthPatch::RingModPropertyId ("ringMod");
const juce::Identifier LumoSynthPatch::NoiseMixPropertyId ("noiseMix");
const juce::Identifier LumoSynthPatch::Osc1VibratoPropertyId ("osc1Vibrato");
const juce::Identifier LumoSynthPatch::Osc2VibratoPropertyId ("osc2Vibrato");
// Ramps fill positions 12 to 29, three ramps for each oscillator with start, end and time. The
// position is 12 + 9 * (oscillator - 1) + 3 * (ramp - 1) + field, so osc2Ramp3Time is 12 + 9 + 6 +
// 2 = 29.
const juce::Identifier LumoSynthPatch::Osc1Ramp1StartPropertyId ("osc1Ramp1Start");
const juce::Identifier LumoSynthPatch::Osc1Ramp1EndPropertyId ("osc1Ramp1End");
const juce::Identifier LumoSynthPatch::Osc1Ramp1TimePropertyId ("osc1Ramp1Time");
const juce::Identifier LumoSynthPatch::Osc1Ramp2StartPropertyId ("osc1Ramp2Start");
const juce::Identifier LumoSynthPatch::Osc1Ramp2EndPropertyId ("osc1Ramp2End");
const juce::Identifier LumoSynthPatch::Osc1Ramp2TimePropertyId ("osc1Ramp2Time");
const juce::Identifier LumoSynthPatch::Osc1Ramp3StartPropertyId ("osc1Ramp3Start");
const juce::Identifier LumoSynthPatch::Osc1Ramp3EndPropertyId ("osc1Ramp3End");
const juce::Identifier LumoSynthPatch::Osc1Ramp3TimePropertyId ("osc1Ramp3Time");
// The second oscillator's ramps repeat the first one's layout nine rows later, at positions 21 to
// 29.
const juce::Identifier LumoSynthPatch::Osc2Ramp1StartPropertyId ("osc2Ramp1Start");
const juce::Identifier LumoSynthPatch::Osc2Ramp1EndPropertyId ("osc2Ramp1End");
const juce::Identifier LumoSynthPatch::Osc2Ramp1TimePropertyId ("osc2Ramp1Time");
const juce::Identifier LumoSynthPatch::Osc2Ramp2StartPropertyId ("osc2Ramp2Start");
const juce::Identifier LumoSynthPatch::Osc2Ramp2EndPropertyId ("osc2Ramp2End");
const juce::Identifier LumoSynthPatch::Osc2Ramp2TimePropertyId ("osc2Ramp2Time");
const juce::Identifier LumoSynthPatch::Osc2Ramp3StartPropertyId ("osc2Ramp3Start");
const juce::Identifier LumoSynthPatch::Osc2Ramp3EndPropertyId ("osc2Ramp3End");
const juce::Identifier LumoSynthPatch::Osc2Ramp3TimePropertyId ("osc2Ramp3Time");
// The three envelopes share one layout of seven fields: attack, peak velocity, decay, sustain,
// sustain velocity, release, release velocity. This one starts at position 30, so its release is
// at 35.
const juce::Identifier LumoSynthPatch::AmpEnvAttackPropertyId ("ampEnvAttack");
const juce::Identifier LumoSynthPatch::AmpEnvPeakVelocityPropertyId ("ampEnvPeakVelocity");
const juce::Identifier LumoSynthPatch::AmpEnvDecayPropertyId ("ampEnvDecay");
const juce::Identifier LumoSynthPatch::AmpEnvSustainPropertyId ("ampEnvSustain");
const juce::Identifier LumoSynthPatch::AmpEnvSustainVelocityPropertyId ("ampEnvSustainVelocity");
const juce::Identifier LumoSynthPatch::AmpEnvReleasePropertyId ("ampEnvRelease");
const juce::Identifier LumoSynthPatch::AmpEnvReleaseVelocityPropertyId ("ampEnvReleaseVelocity");
// Starts at position 37, seven rows after the amp envelope, so filterEnvSustain is at 37 + 3 = 40.
const juce::Identifier LumoSynthPatch::FilterEnvAttackPropertyId ("filterEnvAttack");
const juce::Identifier LumoSynthPatch::FilterEnvPeakVelocityPropertyId ("filterEnvPeakVelocity");
const juce::Identifier LumoSynthPatch::FilterEnvDecayPropertyId ("filterEnvDecay");
const juce::Identifier LumoSynthPatch::FilterEnvSustainPropertyId ("filterEnvSustain");
const juce::Identifier LumoSynthPatch::FilterEnvSustainVelocityPropertyId ("filterEnvSustainVelocity");
const juce::Identifier LumoSynthPatch::FilterEnvReleasePropertyId ("filterEnvRelease");
const juce::Identifier LumoSynthPatch::FilterEnvReleaseVelocityPropertyId ("filterEnvReleaseVelocity");
// Starts at position 44 and ends at 50 with the release velocity.
const juce::Identifier LumoSynthPatch::Vca2EnvAttackPropertyId ("vca2EnvAttack");
const juce::Identifier LumoSynthPatch::Vca2EnvPeakVelocityPropertyId ("vca2EnvPeakVelocity");
const juce::Identifier LumoSynthPatch::Vca2EnvDecayPropertyId ("vca2EnvDecay");
const juce::Identifier LumoSynthPatch::Vca2EnvSustainPropertyId ("vca2EnvSustain");
const juce::Identifier LumoSynthPatch::Vca2EnvSustainVelocityPropertyId ("vca2EnvSustainVelocity");
const juce::Identifier LumoSynthPatch::Vca2EnvReleasePropertyId ("vca2EnvRelease");
const juce::Identifier LumoSynthPatch::Vca2EnvReleaseVelocityPropertyId ("vca2EnvReleaseVelocity");
// A single row at position 51, after all three envelopes.
const juce::Identifier LumoSynthPatch::EnvSelectPropertyId ("envSelect");
// Eight rows, positions 52 to 59. The property text keeps the capitals of "wgLFOMod", and since
// identifiers compare case-sensitively, "wgLfoMod" would be a different property.
const juce::Identifier LumoSynthPatch::WgModePropertyId ("wgMode");
const juce::Identifier LumoSynthPatch::WgPitchPropertyId ("wgPitch");
const juce::Identifier LumoSynthPatch::WgRegenerationPropertyId ("wgRegeneration");
const juce::Identifier LumoSynthPatch::WgDampOnHoldPropertyId ("wgDampOnHold");
const juce::Identifier LumoSynthPatch::WgDampOnReleasePropertyId ("wgDampOnRelease");
const juce::Identifier LumoSynthPatch::WgMixBackPropertyId ("wgMixBack");
const juce::Identifier LumoSynthPatch::WgMixForwardPropertyId ("wgMixForward");
const juce::Identifier LumoSynthPatch::WgLFOModPropertyId ("wgLFOMod");
// Positions 60 to 65. The filter's envelope is not here but in the rows from 37, so a change to
// the filter as a whole touches two separate ranges.
const juce::Identifier LumoSynthPatch::FilterModePropertyId ("filterMode");
const juce::Identifier LumoSynthPatch::FilterCutoffPropertyId ("filterCutoff");
const juce::Identifier LumoSynthPatch::FilterCutoffKeyPropertyId ("filterCutoffKey");
const juce::Identifier LumoSynthPatch::FilterCutoffEnvPropertyId ("filterCutoffEnv");
const juce::Identifier LumoSynthPatch::FilterResonancePropertyId ("filterResonance");
const juce::Identifier LumoSynthPatch::FilterResonanceEnvPropertyId ("filterResonanceEnv");
// Rate comes before mode at positions 66 and 67, whereas the wg and filter groups begin with their
// mode.
const juce::Identifier LumoSynthPatch::LfoRatePropertyId ("lfoRate");
const juce::Identifier LumoSynthPatch::LfoModePropertyId ("lfoMode");
const juce::Identifier LumoSynthPatch::OutputLevelPropertyId ("outputLevel");
// The mixer uses the same text "reverbLevel", and "delayLevel" below, so these identifiers compare
// equal to the mixer's. They are kept apart by the node: each record reads the property from its
// own tree.
const juce::Identifier LumoSynthPatch::ReverbLevelPropertyId ("reverbLevel");
const juce::Identifier LumoSynthPatch::DelayLevelPropertyId ("delayLevel");
// Positions 71 to 74: the selection first, then depth and two parameters. The parameters are plain
// bytes, and nothing here changes their handling when another effect is selected.
const juce::Identifier LumoSynthPatch::EffectSelectPropertyId ("effectSelect");
const juce::Identifier LumoSynthPatch::EffectDepthPropertyId ("effectDepth");
const juce::Identifier LumoSynthPatch::EffectParam1PropertyId ("effectParam1");
const juce::Identifier LumoSynthPatch::EffectParam2PropertyId ("effectParam2");
// The last 24 rows are four sources with three slots each, and a slot is a destination followed by
// its weight. The position is 75 + 6 * (source - 1) + 2 * (slot - 1), plus 1 for the weight:
// modSource3_2Destination is at 75 + 12 + 2 = 89 and modSource4_3Weight at 98.
const juce::Identifier LumoSynthPatch::ModSource1_1DestinationPropertyId ("modSource1_1Destination");
const juce::Identifier LumoSynthPatch::ModSource1_1WeightPropertyId ("modSource1_1Weight");
const juce::Identifier LumoSynthPatch::ModSource1_2DestinationPropertyId ("modSource1_2Destination");
const juce::Identifier LumoSynthPatch::ModSource1_2WeightPropertyId ("modSource1_2Weight");
const juce::Identifier LumoSynthPatch::ModSource1_3DestinationPropertyId ("modSource1_3Destination");
const juce::Identifier LumoSynthPatch::ModSource1_3WeightPropertyId ("modSource1_3Weight");
const juce::Identifier LumoSynthPatch::ModSource2_1DestinationPropertyId ("modSource2_1Destination");
const juce::Identifier LumoSynthPatch::ModSource2_1WeightPropertyId ("modSource2_1Weight");
const juce::Identifier LumoSynthPatch::ModSource2_2DestinationPropertyId ("modSource2_2Destination");
const juce::Identifier LumoSynthPatch::ModSource2_2WeightPropertyId ("modSource2_2Weight");
const juce::Identifier LumoSynthPatch::ModSource2_3DestinationPropertyId ("modSource2_3Destination");
const juce::Identifier LumoSynthPatch::ModSource2_3WeightPropertyId ("modSource2_3Weight");
const juce::Identifier LumoSynthPatch::ModSource3_1DestinationPropertyId ("modSource3_1Destination");
const juce::Identifier LumoSynthPatch::ModSource3_1WeightPropertyId ("modSource3_1Weight");
const juce::Identifier LumoSynthPatch::ModSource3_2DestinationPropertyId ("modSource3_2Destination");
const juce::Identifier LumoSynthPatch::ModSource3_2WeightPropertyId ("modSource3_2Weight");
const juce::Identifier LumoSynthPatch::ModSource3_3DestinationPropertyId ("modSource3_3Destination");
const juce::Identifier LumoSynthPatch::ModSource3_3WeightPropertyId ("modSource3_3Weight");
const juce::Identifier LumoSynthPatch::ModSource4_1DestinationPropertyId ("modSource4_1Destination");
const juce::Identifier LumoSynthPatch::ModSource4_1WeightPropertyId ("modSource4_1Weight");
const juce::Identifier LumoSynthPatch::ModSource4_2DestinationPropertyId ("modSource4_2Destination");
const juce::Identifier LumoSynthPatch::ModSource4_2WeightPropertyId ("modSource4_2Weight");
const juce::Identifier LumoSynthPatch::ModSource4_3DestinationPropertyId ("modSource4_3Destination");
const juce::Identifier LumoSynthPatch::ModSource4_3WeightPropertyId ("modSource4_3Weight");

// Hands only the node type to the base. Neither "mode" nor the parameters are written in this
// body; initValueTree does that.
LumoSynthPatch::LumoSynthPatch() : ValueTreeWrapper (SynthPatchId) {}

LumoSynthPatch::~LumoSynthPatch() = default;

// Returns the same table on each call, as a const reference that stays valid until static objects
// are destroyed, so callers can walk it without copying.
const std::vector<LumoSynthPatch::Parameter>& LumoSynthPatch::getParameters()
{
    // Filled once, on first use. A row holds a reference to a static identifier and a pointer to a
    // callback member, so the table belongs to no single record and can serve them all. Inserting
    // or moving a row shifts the position of those after it, which changes the mapping for code
    // that relies on the order. Since the callbacks share one type, pairing a property with the
    // wrong one would compile without complaint.
    static const std::vector<Parameter> table {
        { SynthModePropertyId, &LumoSynthPatch::onSynthMode },
        { OctavePropertyId, &LumoSynthPatch::onOctave },
        { Osc1MultiplierPropertyId, &LumoSynthPatch::onOsc1Multiplier },
        { Osc1DetunePropertyId, &LumoSynthPatch::onOsc1Detune },
        { Osc1MixPropertyId, &LumoSynthPatch::onOsc1Mix },
        { Osc2MultiplierPropertyId, &LumoSynthPatch::onOsc2Multiplier },
        { Osc2DetunePropertyId, &LumoSynthPatch::onOsc2Detune },
        { Osc2MixPropertyId, &LumoSynthPatch::onOsc2Mix },
        { RingModPropertyId, &LumoSynthPatch::onRingMod },
        { NoiseMixPropertyId, &LumoSynthPatch::onNoiseMix },
        { Osc1VibratoPropertyId, &LumoSynthPatch::onOsc1Vibrato },
        { Osc2VibratoPropertyId, &LumoSynthPatch::onOsc2Vibrato },
        { Osc1Ramp1StartPropertyId, &LumoSynthPatch::onOsc1Ramp1Start },
        { Osc1Ramp1EndPropertyId, &LumoSynthPatch::onOsc1Ramp1End },
        { Osc1Ramp1TimePropertyId, &LumoSynthPatch::onOsc1Ramp1Time },
        { Osc1Ramp2StartPropertyId, &LumoSynthPatch::onOsc1Ramp2Start },
        { Osc1Ramp2EndPropertyId, &LumoSynthPatch::onOsc1Ramp2End },
        { Osc1Ramp2TimePropertyId, &LumoSynthPatch::onOsc1Ramp2Time },
        { Osc1Ramp3StartPropertyId, &LumoSynthPatch::onOsc1Ramp3Start },
        { Osc1Ramp3EndPropertyId, &LumoSynthPatch::onOsc1Ramp3End },
        { Osc1Ramp3TimePropertyId, &LumoSynthPatch::onOsc1Ramp3Time },
        { Osc2Ramp1StartPropertyId, &LumoSynthPatch::onOsc2Ramp1Start },
        { Osc2Ramp1EndPropertyId, &LumoSynthPatch::onOsc2Ramp1End },
        { Osc2Ramp1TimePropertyId, &LumoSynthPatch::onOsc2Ramp1Time },
        { Osc2Ramp2StartPropertyId, &LumoSynthPatch::onOsc2Ramp2Start },
        { Osc2Ramp2EndPropertyId, &LumoSynthPatch::onOsc2Ramp2End },
        { Osc2Ramp2TimePropertyId, &LumoSynthPatch::onOsc2Ramp2Time },
        { Osc2Ramp3StartPropertyId, &LumoSynthPatch::onOsc2Ramp3Start },
        { Osc2Ramp3EndPropertyId, &LumoSynthPatch::onOsc2Ramp3End },
        { Osc2Ramp3TimePropertyId, &LumoSynthPatch::onOsc2Ramp3Time },
        { AmpEnvAttackPropertyId, &LumoSynthPatch::onAmpEnvAttack },
        { AmpEnvPeakVelocityPropertyId, &LumoSynthPatch::onAmpEnvPeakVelocity },
        { AmpEnvDecayPropertyId, &LumoSynthPatch::onAmpEnvDecay },
        { AmpEnvSustainPropertyId, &LumoSynthPatch::onAmpEnvSustain },
        { AmpEnvSustainVelocityPropertyId, &LumoSynthPatch::onAmpEnvSustainVelocity },
        { AmpEnvReleasePropertyId, &LumoSynthPatch::onAmpEnvRelease },
        { AmpEnvReleaseVelocityPropertyId, &LumoSynthPatch::onAmpEnvReleaseVelocity },
        { FilterEnvAttackPropertyId, &LumoSynthPatch::onFilterEnvAttack },
        { FilterEnvPeakVelocityPropertyId, &LumoSynthPatch::onFilterEnvPeakVelocity },
        { FilterEnvDecayPropertyId, &LumoSynthPatch::onFilterEnvDecay },
        { FilterEnvSustainPropertyId, &LumoSynthPatch::onFilterEnvSustain },
        { FilterEnvSustainVelocityPropertyId, &LumoSynthPatch::onFilterEnvSustainVelocity },
        { FilterEnvReleasePropertyId, &LumoSynthPatch::onFilterEnvRelease },
        { FilterEnvReleaseVelocityPropertyId, &LumoSynthPatch::onFilterEnvReleaseVelocity },
        { Vca2EnvAttackPropertyId, &LumoSynthPatch::onVca2EnvAttack },
        { Vca2EnvPeakVelocityPropertyId, &LumoSynthPatch::onVca2EnvPeakVelocity },
        { Vca2EnvDecayPropertyId, &LumoSynthPatch::onVca2EnvDecay },
        { Vca2EnvSustainPropertyId, &LumoSynthPatch::onVca2EnvSustain },
        { Vca2EnvSustainVelocityPropertyId, &LumoSynthPatch::onVca2EnvSustainVelocity },
        { Vca2EnvReleasePropertyId, &LumoSynthPatch::onVca2EnvRelease },
        { Vca2EnvReleaseVelocityPropertyId, &LumoSynthPatch::onVca2EnvReleaseVelocity },
        { EnvSelectPropertyId, &LumoSynthPatch::onEnvSelect },
        { WgModePropertyId, &LumoSynthPatch::onWgMode },
        { WgPitchPropertyId, &LumoSynthPatch::onWgPitch },
        { WgRegenerationPropertyId, &LumoSynthPatch::onWgRegeneration },
        { WgDampOnHoldPropertyId, &LumoSynthPatch::onWgDampOnHold },
        { WgDampOnReleasePropertyId, &LumoSynthPatch::onWgDampOnRelease },
        { WgMixBackPropertyId, &LumoSynthPatch::onWgMixBack },
        { WgMixForwardPropertyId, &LumoSynthPatch::onWgMixForward },
        { WgLFOModPropertyId, &LumoSynthPatch::onWgLFOMod },
        { FilterModePropertyId, &LumoSynthPatch::onFilterMode },
        { FilterCutoffPropertyId, &LumoSynthPatch::onFilterCutoff },
        { FilterCutoffKeyPropertyId, &LumoSynthPatch::onFilterCutoffKey },
        { FilterCutoffEnvPropertyId, &LumoSynthPatch::onFilterCutoffEnv },
        { FilterResonancePropertyId, &LumoSynthPatch::onFilterResonance },
        { FilterResonanceEnvPropertyId, &LumoSynthPatch::onFilterResonanceEnv },
        { LfoRatePropertyId, &LumoSynthPatch::onLfoRate },
        { LfoModePropertyId, &LumoSynthPatch::onLfoMode },
        { OutputLevelPropertyId, &LumoSynthPatch::onOutputLevel },
        { ReverbLevelPropertyId, &LumoSynthPatch::onReverbLevel },
        { DelayLevelPropertyId, &LumoSynthPatch::onDelayLevel },
        { EffectSelectPropertyId, &LumoSynthPatch::onEffectSelect },
        { EffectDepthPropertyId, &LumoSynthPatch::onEffectDepth },
        { EffectParam1PropertyId, &LumoSynthPatch::onEffectParam1 },
        { EffectParam2PropertyId, &LumoSynthPatch::onEffectParam2 },
        { ModSource1_1DestinationPropertyId, &LumoSynthPatch::onModSource1_1Destination },
        { ModSource1_1WeightPropertyId, &LumoSynthPatch::onModSource1_1Weight },
        { ModSource1_2DestinationPropertyId, &LumoSynthPatch::onModSource1_2Destination },
        { ModSource1_2WeightPropertyId, &LumoSynthPatch::onModSource1_2Weight },
        { ModSource1_3DestinationPropertyId, &LumoSynthPatch::onModSource1_3Destination },
        { ModSource1_3WeightPropertyId, &LumoSynthPatch::onModSource1_3Weight },
        { ModSource2_1DestinationPropertyId, &LumoSynthPatch::onModSource2_1Destination },
        { ModSource2_1WeightPropertyId, &LumoSynthPatch::onModSource2_1Weight },
        { ModSource2_2DestinationPropertyId, &LumoSynthPatch::onModSource2_2Destination },
        { ModSource2_2WeightPropertyId, &LumoSynthPatch::onModSource2_2Weight },
        { ModSource2_3DestinationPropertyId, &LumoSynthPatch::onModSource2_3Destination },
        { ModSource2_3WeightPropertyId, &LumoSynthPatch::onModSource2_3Weight },
        { ModSource3_1DestinationPropertyId, &LumoSynthPatch::onModSource3_1Destination },
        { ModSource3_1WeightPropertyId, &LumoSynthPatch::onModSource3_1Weight },
        { ModSource3_2DestinationPropertyId, &LumoSynthPatch::onModSource3_2Destination },
        { ModSource3_2WeightPropertyId, &LumoSynthPatch::onModSource3_2Weight },
        { ModSource3_3DestinationPropertyId, &LumoSynthPatch::onModSource3_3Destination },
        { ModSource3_3WeightPropertyId, &LumoSynthPatch::onModSource3_3Weight },
        { ModSource4_1DestinationPropertyId, &LumoSynthPatch::onModSource4_1Destination },
        { ModSource4_1WeightPropertyId, &LumoSynthPatch::onModSource4_1Weight },
        { ModSource4_2DestinationPropertyId, &LumoSynthPatch::onModSource4_2Destination },
        { ModSource4_2WeightPropertyId, &LumoSynthPatch::onModSource4_2Weight },
        { ModSource4_3DestinationPropertyId, &LumoSynthPatch::onModSource4_3Destination },
        { ModSource4_3WeightPropertyId, &LumoSynthPatch::onModSource4_3Weight },
    };
    return table;
}

// Static and takes the tree as an argument, so the mode can be read from a patch tree before or
// without binding it to a record. The node's type is not checked: a node of another type with a
// "mode" property gives its text as well.
juce::String LumoSynthPatch::getMode (const juce::ValueTree& tree)
{
    // An invalid tree and a missing property both give an empty string. That is also the default
    // written by initValueTree, so the caller can't tell an unset mode from an absent one.
    if (! tree.isValid() || ! tree.hasProperty (ModePropertyId))
        return {};
    // A value that is not text is converted, so a stored number 3 would come back as "3".
    return tree.getProperty (ModePropertyId).toString();
}

// Brings the node to its default state in two steps, because the table covers only the byte
// parameters. Both steps overwrite existing values, so a patch loaded earlier into this node would
// be lost.
void LumoSynthPatch::initValueTree()
{
    // Writes straight to the tree, without an undo manager, so the step can't be undone. Listeners
    // on the tree can hear this write, but this record calls no callback for it, since "mode" has
    // no row.
    valueTree.setProperty (ModePropertyId, juce::String(), nullptr);
    // Sets the 99 byte parameters to 0; "mode" is untouched by this call.
    Parameter::writeDefaults (*this, getParameters());
}

// Entry point for changes in the tree. The sending tree is not looked at, so the value reported is
// that of this record's own node.
void LumoSynthPatch::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    // Searches the rows in order and stops at the first match, so at most one callback runs and a
    // change of "mode" ends the search without a call. The callback receives the low 8 bits: a
    // stored 12.9 arrives as 12, 256 as 0 and -1 as 255. A parameter meant as signed therefore has
    // to be converted back by the callback.
    Parameter::dispatch (*this, getParameters(), property);
}
