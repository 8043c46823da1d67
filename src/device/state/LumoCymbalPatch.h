/*
 * Declares the value-tree wrapper of one cymbal voice: the callbacks its owner fills in, the
 * property names and the table that joins the two. A property change arrives in
 * valueTreePropertyChanged, which has it looked up in getParameters and answered by a callback of
 * this object. The table is static while the callbacks belong to the object, so two voices share
 * the names and can still react differently.
 */
#pragma once

#include "device/state/LumoPatchParameter.h"

/** One cymbal voice of a kit: 14 byte parameters with one callback each; the
    kit writes the voice's "index". */
class LumoCymbalPatch : public ValueTreeWrapper
{
public:
    using ByteCallback = std::function<void (juce::uint8)>;
    using Parameter = LumoPatchParameter<LumoCymbalPatch>;

    LumoCymbalPatch();
    ~LumoCymbalPatch() override;

    /* The table in getParameters points at these members, so a callback added here is not reached
       through it until it gets a row there. */
    ByteCallback onCymbalMode;
    ByteCallback onAmpVelocity;
    ByteCallback onPitch;
    ByteCallback onColor;
    ByteCallback onFilterCutoff;
    ByteCallback onFilterVelocity;
    ByteCallback onFilterDecay;
    ByteCallback onDecayRelease;
    ByteCallback onDecayHold;
    ByteCallback onFlamCount;
    ByteCallback onFlamRate;
    ByteCallback onLevel;
    ByteCallback onPan;
    ByteCallback onFx;

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override;

    /** The 14 parameters in the instrument's order. */
    static const std::vector<Parameter>& getParameters();

    static const juce::Identifier CymbalPatchId;
    static const juce::Identifier IndexPropertyId;
    static const juce::Identifier CymbalModePropertyId;
    static const juce::Identifier AmpVelocityPropertyId;
    static const juce::Identifier PitchPropertyId;
    static const juce::Identifier ColorPropertyId;
    static const juce::Identifier FilterCutoffPropertyId;
    static const juce::Identifier FilterVelocityPropertyId;
    static const juce::Identifier FilterDecayPropertyId;
    static const juce::Identifier DecayReleasePropertyId;
    static const juce::Identifier DecayHoldPropertyId;
    static const juce::Identifier FlamCountPropertyId;
    static const juce::Identifier FlamRatePropertyId;
    static const juce::Identifier LevelPropertyId;
    static const juce::Identifier PanPropertyId;
    static const juce::Identifier FxPropertyId;

protected:
    void initValueTree() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LumoCymbalPatch)
};
