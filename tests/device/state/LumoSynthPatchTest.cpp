/*
 * Checks the synth patch record: its long parameter table, the text property naming the owning
 * part, and how stored values become bytes in callbacks. The shared templates cover order,
 * defaults and round trips. The other tests set properties on the node directly, or use a writer
 * and a listener on one node, to reach conversions, unchanged values and incomplete nodes.
 */
#include "PatchRecordChecks.h"

#include "device/state/LumoSynthPatch.h"

namespace
{
// One space-separated list; the literals are joined, so each one before the last must end in a
// space. A new node stores its parameters in this same order, so moving a table row changes the
// node layout too.
const char* const synthOrder =
    "synthMode octave osc1Multiplier osc1Detune osc1Mix osc2Multiplier osc2Detune osc2Mix ringMod noiseMix "
    "osc1Vibrato osc2Vibrato osc1Ramp1Start osc1Ramp1End osc1Ramp1Time osc1Ramp2Start osc1Ramp2End "
    "osc1Ramp2Time osc1Ramp3Start osc1Ramp3End osc1Ramp3Time osc2Ramp1Start osc2Ramp1End osc2Ramp1Time "
    "osc2Ramp2Start osc2Ramp2End osc2Ramp2Time osc2Ramp3Start osc2Ramp3End osc2Ramp3Time ampEnvAttack "
    "ampEnvPeakVelocity ampEnvDecay ampEnvSustain ampEnvSustainVelocity ampEnvRelease ampEnvReleaseVelocity "
    "filterEnvAttack filterEnvPeakVelocity filterEnvDecay filterEnvSustain filterEnvSustainVelocity "
    "filterEnvRelease filterEnvReleaseVelocity vca2EnvAttack vca2EnvPeakVelocity vca2EnvDecay vca2EnvSustain "
    "vca2EnvSustainVelocity vca2EnvRelease vca2EnvReleaseVelocity envSelect wgMode wgPitch wgRegeneration "
    "wgDampOnHold wgDampOnRelease wgMixBack wgMixForward wgLFOMod filterMode filterCutoff filterCutoffKey "
    "filterCutoffEnv filterResonance filterResonanceEnv lfoRate lfoMode outputLevel reverbLevel delayLevel "
    "effectSelect effectDepth effectParam1 effectParam2 modSource1_1Destination modSource1_1Weight "
    "modSource1_2Destination modSource1_2Weight modSource1_3Destination modSource1_3Weight "
    "modSource2_1Destination modSource2_1Weight modSource2_2Destination modSource2_2Weight "
    "modSource2_3Destination modSource2_3Weight modSource3_1Destination modSource3_1Weight "
    "modSource3_2Destination modSource3_2Weight modSource3_3Destination modSource3_3Weight "
    "modSource4_1Destination modSource4_1Weight modSource4_2Destination modSource4_2Weight "
    "modSource4_3Destination modSource4_3Weight";
}

TEST (LumoSynthPatch, ParameterTableHoldsTheNinetyNineParametersInOrder)
{
    PatchRecordChecks::checkTableOrder<LumoSynthPatch> (synthOrder);
}

TEST (LumoSynthPatch, NewNodeHoldsEmptyModeThenEveryParameterAtZero)
{
    PatchRecordChecks::checkNewNode<LumoSynthPatch> ({ "mode" });
    LumoSynthPatch patch;
    patch.wrapOrCreate (juce::ValueTree());
    // checkNewNode compares just the names of leading properties, so the type of "mode" is checked
    // here: text, unlike the integer parameters after it.
    EXPECT_TRUE (patch.valueTree.getProperty (LumoSynthPatch::ModePropertyId).isString());
    EXPECT_EQ (patch.valueTree.getType().toString(), "SynthPatch");
}

TEST (LumoSynthPatch, EveryParameterReachesOtherRecordsAsAByte)
{
    PatchRecordChecks::checkRoundTrip<LumoSynthPatch>();
}

TEST (LumoSynthPatch, StoredValuesOfAnyKindBecomeBytes)
{
    LumoSynthPatch patch;
    patch.wrapOrCreate (juce::ValueTree());
    patch.valueTree.addListener (&patch);
    int octave = -1, lfoRate = -1, noiseMix = -1, cutoffCalls = 0, modeCalls = 0;
    patch.onOctave = [&] (juce::uint8 v) { octave = v; };
    patch.onLfoRate = [&] (juce::uint8 v) { lfoRate = v; };
    patch.onNoiseMix = [&] (juce::uint8 v) { noiseMix = v; };
    patch.onFilterMode = [&] (juce::uint8) { ++modeCalls; };

    auto& node = patch.valueTree;
    // Conversion goes through an integer and keeps the low 8 bits: 300 - 256 = 44, the text "7"
    // parses to 7, and -1 becomes 255.
    node.setProperty (LumoSynthPatch::OctavePropertyId, 300, nullptr);
    node.setProperty (LumoSynthPatch::LfoRatePropertyId, "7", nullptr);
    node.setProperty (LumoSynthPatch::NoiseMixPropertyId, -1, nullptr);
    // A parameter whose callback is unset must be passed over; calling an empty function object
    // would throw.
    node.setProperty (LumoSynthPatch::FilterCutoffPropertyId, 9, nullptr); // no callback set
    // This property names the part and is not in the parameter table, so it must not reach a
    // parameter callback such as onFilterMode.
    node.setProperty (LumoSynthPatch::ModePropertyId, "Bass", nullptr);
    EXPECT_EQ (octave, 44);
    EXPECT_EQ (lfoRate, 7);
    EXPECT_EQ (noiseMix, 255);
    EXPECT_EQ (cutoffCalls, 0);
    EXPECT_EQ (modeCalls, 0);

    // Fractions are cut off, not rounded: 12.9 gives 12. A bool counts as 0 or 1.
    node.setProperty (LumoSynthPatch::OctavePropertyId, 12.9, nullptr);
    EXPECT_EQ (octave, 12);
    node.setProperty (LumoSynthPatch::OctavePropertyId, true, nullptr);
    EXPECT_EQ (octave, 1);
}

TEST (LumoSynthPatch, UnchangedValueIsAnnouncedOnlyWhenForced)
{
    LumoSynthPatch writer, listener;
    writer.wrapOrCreate (juce::ValueTree());
    listener.wrap (writer.valueTree);
    listener.valueTree.addListener (&listener);
    int calls = 0;
    listener.onWgMode = [&] (juce::uint8) { ++calls; };

    // 0 is already the default, and a ValueTree sends no change message when the new value equals
    // the old one.
    writer.setValue (0, LumoSynthPatch::WgModePropertyId, false);
    EXPECT_EQ (calls, 0);
    {
        // Forcing lasts as long as this object lives, so the write has to stay inside the braces.
        // The same 0 is then announced once.
        ValueTreeWrapper::ScopedAnnounceUnchanged forced (writer);
        writer.setValue (0, LumoSynthPatch::WgModePropertyId, false);
    }
    EXPECT_EQ (calls, 1);
}

TEST (LumoSynthPatch, GetModeReadsTheOwningPart)
{
    juce::ValueTree withMode (LumoSynthPatch::SynthPatchId);
    withMode.setProperty (LumoSynthPatch::ModePropertyId, "Lead", nullptr);
    // Static and read straight from a node, so no record need be bound. A node without the
    // property and an invalid tree both give empty text.
    EXPECT_EQ (LumoSynthPatch::getMode (withMode), "Lead");
    EXPECT_EQ (LumoSynthPatch::getMode (juce::ValueTree (LumoSynthPatch::SynthPatchId)), "");
    EXPECT_EQ (LumoSynthPatch::getMode (juce::ValueTree()), "");
}

TEST (LumoSynthPatch, NodeLackingAParameterReadsZeroAndStaysAsItIs)
{
    juce::ValueTree fromFile (LumoSynthPatch::SynthPatchId);
    fromFile.setProperty (LumoSynthPatch::OctavePropertyId, 3, nullptr);
    LumoSynthPatch patch;
    patch.wrap (fromFile);
    EXPECT_EQ (patch.valueTree, fromFile);
    // A missing property reads as a void var, which casts to 0. Reading does not add it, and wrap
    // fills in no defaults, so the count stays at 1.
    EXPECT_EQ ((int) fromFile.getProperty (LumoSynthPatch::EnvSelectPropertyId), 0);
    EXPECT_EQ (fromFile.getNumProperties(), 1);
}
