/*
 * Gives one synthesizer preset a typed face over a property tree node. A client assigns the byte
 * callbacks it wants, and changes to the node's properties come in through
 * valueTreePropertyChanged. Callbacks and property identifiers are declared in the same order, one
 * identifier for each callback, with two further identifiers in front that have no callback.
 * getParameters offers the same set as a table, so code that handles a whole preset can loop over
 * it instead of naming 99 members. A new parameter therefore touches the callback list, the
 * identifier list and the table together.
 */
#pragma once

#include "device/state/LumoPatchParameter.h"

/** One sound preset of a melodic part: the part's name and the 99 byte
    parameters of the instrument's synthesizer voice, one callback each. */
class LumoSynthPatch : public ValueTreeWrapper
{
public:
    using ByteCallback = std::function<void (juce::uint8)>;
    using Parameter = LumoPatchParameter<LumoSynthPatch>;

    LumoSynthPatch();
    ~LumoSynthPatch() override;

    /* An unassigned std::function is empty, and calling it throws std::bad_function_call, so a
       callback has to be tested before it is called. The argument is an unsigned byte, 0 to 255: a
       wider number converted to it keeps only its low eight bits, so 256 would arrive as 0. */
    ByteCallback onSynthMode;
    ByteCallback onOctave;
    ByteCallback onOsc1Multiplier;
    ByteCallback onOsc1Detune;
    ByteCallback onOsc1Mix;
    ByteCallback onOsc2Multiplier;
    ByteCallback onOsc2Detune;
    ByteCallback onOsc2Mix;
    ByteCallback onRingMod;
    ByteCallback onNoiseMix;
    ByteCallback onOsc1Vibrato;
    ByteCallback onOsc2Vibrato;
    /* Two oscillators with three ramps of Start, End and Time make 2 x 3 x 3 = 18 callbacks. The
       order is oscillator, then ramp, then field: counted from 0 here, Osc2Ramp2End is at 1 x 9 +
       1 x 3 + 1 = 13. */
    ByteCallback onOsc1Ramp1Start;
    ByteCallback onOsc1Ramp1End;
    ByteCallback onOsc1Ramp1Time;
    ByteCallback onOsc1Ramp2Start;
    ByteCallback onOsc1Ramp2End;
    ByteCallback onOsc1Ramp2Time;
    ByteCallback onOsc1Ramp3Start;
    ByteCallback onOsc1Ramp3End;
    ByteCallback onOsc1Ramp3Time;
    ByteCallback onOsc2Ramp1Start;
    ByteCallback onOsc2Ramp1End;
    ByteCallback onOsc2Ramp1Time;
    ByteCallback onOsc2Ramp2Start;
    ByteCallback onOsc2Ramp2End;
    ByteCallback onOsc2Ramp2Time;
    ByteCallback onOsc2Ramp3Start;
    ByteCallback onOsc2Ramp3End;
    ByteCallback onOsc2Ramp3Time;
    /* The Amp, Filter and Vca2 envelopes share one layout of seven fields, 21 callbacks in all. A
       field therefore sits seven places after the same field of the envelope before it, as
       FilterEnvDecay does after AmpEnvDecay. */
    ByteCallback onAmpEnvAttack;
    ByteCallback onAmpEnvPeakVelocity;
    ByteCallback onAmpEnvDecay;
    ByteCallback onAmpEnvSustain;
    ByteCallback onAmpEnvSustainVelocity;
    ByteCallback onAmpEnvRelease;
    ByteCallback onAmpEnvReleaseVelocity;
    ByteCallback onFilterEnvAttack;
    ByteCallback onFilterEnvPeakVelocity;
    ByteCallback onFilterEnvDecay;
    ByteCallback onFilterEnvSustain;
    ByteCallback onFilterEnvSustainVelocity;
    ByteCallback onFilterEnvRelease;
    ByteCallback onFilterEnvReleaseVelocity;
    ByteCallback onVca2EnvAttack;
    ByteCallback onVca2EnvPeakVelocity;
    ByteCallback onVca2EnvDecay;
    ByteCallback onVca2EnvSustain;
    ByteCallback onVca2EnvSustainVelocity;
    ByteCallback onVca2EnvRelease;
    ByteCallback onVca2EnvReleaseVelocity;
    /* EnvSelect belongs to none of the three envelopes, so the seven-field pattern stops before
       it. */
    ByteCallback onEnvSelect;
    ByteCallback onWgMode;
    ByteCallback onWgPitch;
    ByteCallback onWgRegeneration;
    ByteCallback onWgDampOnHold;
    ByteCallback onWgDampOnRelease;
    ByteCallback onWgMixBack;
    ByteCallback onWgMixForward;
    ByteCallback onWgLFOMod;
    ByteCallback onFilterMode;
    ByteCallback onFilterCutoff;
    ByteCallback onFilterCutoffKey;
    ByteCallback onFilterCutoffEnv;
    ByteCallback onFilterResonance;
    ByteCallback onFilterResonanceEnv;
    ByteCallback onLfoRate;
    ByteCallback onLfoMode;
    ByteCallback onOutputLevel;
    ByteCallback onReverbLevel;
    ByteCallback onDelayLevel;
    ByteCallback onEffectSelect;
    ByteCallback onEffectDepth;
    ByteCallback onEffectParam1;
    ByteCallback onEffectParam2;
    /* Four sources with three slots of Destination and Weight make 4 x 3 x 2 = 24 callbacks. The
       first digit is the source and the second the slot: counted from 0 here, ModSource3_2Weight
       is at 2 x 6 + 1 x 2 + 1 = 15. The two halves of a slot arrive through separate callbacks, so
       a receiver that needs both at once has to keep the other half itself. */
    ByteCallback onModSource1_1Destination;
    ByteCallback onModSource1_1Weight;
    ByteCallback onModSource1_2Destination;
    ByteCallback onModSource1_2Weight;
    ByteCallback onModSource1_3Destination;
    ByteCallback onModSource1_3Weight;
    ByteCallback onModSource2_1Destination;
    ByteCallback onModSource2_1Weight;
    ByteCallback onModSource2_2Destination;
    ByteCallback onModSource2_2Weight;
    ByteCallback onModSource2_3Destination;
    ByteCallback onModSource2_3Weight;
    ByteCallback onModSource3_1Destination;
    ByteCallback onModSource3_1Weight;
    ByteCallback onModSource3_2Destination;
    ByteCallback onModSource3_2Weight;
    ByteCallback onModSource3_3Destination;
    ByteCallback onModSource3_3Weight;
    ByteCallback onModSource4_1Destination;
    ByteCallback onModSource4_1Weight;
    ByteCallback onModSource4_2Destination;
    ByteCallback onModSource4_2Weight;
    ByteCallback onModSource4_3Destination;
    ByteCallback onModSource4_3Weight;

    /* JUCE calls tree listeners synchronously, on the thread that makes the change, so slow work
       done in response holds up the writer. Setting a property to an equal value of the same type
       sends no notification, so it cannot be used to send a parameter again. */
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override;

    /** The 99 parameters in the instrument's order. */
    static const std::vector<Parameter>& getParameters();

    /** The node's "mode" text (the part it belongs to); empty for an invalid
        node or one without "mode". */
    static juce::String getMode (const juce::ValueTree& tree);

    /* The identifiers are built at run time, before main, in an order that is not fixed between
       source files. The initialiser of a static object elsewhere must not count on them being
       ready. */
    static const juce::Identifier SynthPatchId;
    /* The key of the part's name, which is text and is read with getMode. It is not the SynthMode
       parameter below, which is a byte with its own callback. */
    static const juce::Identifier ModePropertyId;
    /* From here on each identifier pairs with the callback of the same name, starting with
       onSynthMode. The callbacks share one type and the identifiers another, so the compiler does
       not notice a swapped pair; keep both lists in step by hand. */
    static const juce::Identifier SynthModePropertyId;
    static const juce::Identifier OctavePropertyId;
    static const juce::Identifier Osc1MultiplierPropertyId;
    static const juce::Identifier Osc1DetunePropertyId;
    static const juce::Identifier Osc1MixPropertyId;
    static const juce::Identifier Osc2MultiplierPropertyId;
    static const juce::Identifier Osc2DetunePropertyId;
    static const juce::Identifier Osc2MixPropertyId;
    static const juce::Identifier RingModPropertyId;
    static const juce::Identifier NoiseMixPropertyId;
    static const juce::Identifier Osc1VibratoPropertyId;
    static const juce::Identifier Osc2VibratoPropertyId;
    /* Same oscillator, ramp, field order as the ramp callbacks. */
    static const juce::Identifier Osc1Ramp1StartPropertyId;
    static const juce::Identifier Osc1Ramp1EndPropertyId;
    static const juce::Identifier Osc1Ramp1TimePropertyId;
    static const juce::Identifier Osc1Ramp2StartPropertyId;
    static const juce::Identifier Osc1Ramp2EndPropertyId;
    static const juce::Identifier Osc1Ramp2TimePropertyId;
    static const juce::Identifier Osc1Ramp3StartPropertyId;
    static const juce::Identifier Osc1Ramp3EndPropertyId;
    static const juce::Identifier Osc1Ramp3TimePropertyId;
    static const juce::Identifier Osc2Ramp1StartPropertyId;
    static const juce::Identifier Osc2Ramp1EndPropertyId;
    static const juce::Identifier Osc2Ramp1TimePropertyId;
    static const juce::Identifier Osc2Ramp2StartPropertyId;
    static const juce::Identifier Osc2Ramp2EndPropertyId;
    static const juce::Identifier Osc2Ramp2TimePropertyId;
    static const juce::Identifier Osc2Ramp3StartPropertyId;
    static const juce::Identifier Osc2Ramp3EndPropertyId;
    static const juce::Identifier Osc2Ramp3TimePropertyId;
    /* Same three blocks of seven as the envelope callbacks. */
    static const juce::Identifier AmpEnvAttackPropertyId;
    static const juce::Identifier AmpEnvPeakVelocityPropertyId;
    static const juce::Identifier AmpEnvDecayPropertyId;
    static const juce::Identifier AmpEnvSustainPropertyId;
    static const juce::Identifier AmpEnvSustainVelocityPropertyId;
    static const juce::Identifier AmpEnvReleasePropertyId;
    static const juce::Identifier AmpEnvReleaseVelocityPropertyId;
    static const juce::Identifier FilterEnvAttackPropertyId;
    static const juce::Identifier FilterEnvPeakVelocityPropertyId;
    static const juce::Identifier FilterEnvDecayPropertyId;
    static const juce::Identifier FilterEnvSustainPropertyId;
    static const juce::Identifier FilterEnvSustainVelocityPropertyId;
    static const juce::Identifier FilterEnvReleasePropertyId;
    static const juce::Identifier FilterEnvReleaseVelocityPropertyId;
    static const juce::Identifier Vca2EnvAttackPropertyId;
    static const juce::Identifier Vca2EnvPeakVelocityPropertyId;
    static const juce::Identifier Vca2EnvDecayPropertyId;
    static const juce::Identifier Vca2EnvSustainPropertyId;
    static const juce::Identifier Vca2EnvSustainVelocityPropertyId;
    static const juce::Identifier Vca2EnvReleasePropertyId;
    static const juce::Identifier Vca2EnvReleaseVelocityPropertyId;
    static const juce::Identifier EnvSelectPropertyId;
    static const juce::Identifier WgModePropertyId;
    static const juce::Identifier WgPitchPropertyId;
    static const juce::Identifier WgRegenerationPropertyId;
    static const juce::Identifier WgDampOnHoldPropertyId;
    static const juce::Identifier WgDampOnReleasePropertyId;
    static const juce::Identifier WgMixBackPropertyId;
    static const juce::Identifier WgMixForwardPropertyId;
    static const juce::Identifier WgLFOModPropertyId;
    static const juce::Identifier FilterModePropertyId;
    static const juce::Identifier FilterCutoffPropertyId;
    static const juce::Identifier FilterCutoffKeyPropertyId;
    static const juce::Identifier FilterCutoffEnvPropertyId;
    static const juce::Identifier FilterResonancePropertyId;
    static const juce::Identifier FilterResonanceEnvPropertyId;
    static const juce::Identifier LfoRatePropertyId;
    static const juce::Identifier LfoModePropertyId;
    static const juce::Identifier OutputLevelPropertyId;
    static const juce::Identifier ReverbLevelPropertyId;
    static const juce::Identifier DelayLevelPropertyId;
    static const juce::Identifier EffectSelectPropertyId;
    static const juce::Identifier EffectDepthPropertyId;
    static const juce::Identifier EffectParam1PropertyId;
    static const juce::Identifier EffectParam2PropertyId;
    /* Same source, slot, Destination-before-Weight order as the modulation callbacks. */
    static const juce::Identifier ModSource1_1DestinationPropertyId;
    static const juce::Identifier ModSource1_1WeightPropertyId;
    static const juce::Identifier ModSource1_2DestinationPropertyId;
    static const juce::Identifier ModSource1_2WeightPropertyId;
    static const juce::Identifier ModSource1_3DestinationPropertyId;
    static const juce::Identifier ModSource1_3WeightPropertyId;
    static const juce::Identifier ModSource2_1DestinationPropertyId;
    static const juce::Identifier ModSource2_1WeightPropertyId;
    static const juce::Identifier ModSource2_2DestinationPropertyId;
    static const juce::Identifier ModSource2_2WeightPropertyId;
    static const juce::Identifier ModSource2_3DestinationPropertyId;
    static const juce::Identifier ModSource2_3WeightPropertyId;
    static const juce::Identifier ModSource3_1DestinationPropertyId;
    static const juce::Identifier ModSource3_1WeightPropertyId;
    static const juce::Identifier ModSource3_2DestinationPropertyId;
    static const juce::Identifier ModSource3_2WeightPropertyId;
    static const juce::Identifier ModSource3_3DestinationPropertyId;
    static const juce::Identifier ModSource3_3WeightPropertyId;
    static const juce::Identifier ModSource4_1DestinationPropertyId;
    static const juce::Identifier ModSource4_1WeightPropertyId;
    static const juce::Identifier ModSource4_2DestinationPropertyId;
    static const juce::Identifier ModSource4_2WeightPropertyId;
    static const juce::Identifier ModSource4_3DestinationPropertyId;
    static const juce::Identifier ModSource4_3WeightPropertyId;

protected:
    /* Being virtual, this override is not reached by a call made from the base class's
       constructor; it can run only once construction has got past the base. */
    void initValueTree() override;

private:
    /* Deletes the copy operations, so a patch has to be passed by reference or pointer. In debug
       builds JUCE also reports patches still alive at shutdown. */
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LumoSynthPatch)
};
