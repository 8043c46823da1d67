/*
 * Declares the shaker record, with a public callback slot for each parameter. Tree changes come in
 * through valueTreePropertyChanged and go out through the slot that the table names for the
 * property.
 */
#pragma once

#include "device/state/LumoPatchParameter.h"

/** The shaker voice of a kit: 10 byte parameters with one callback each. */
class LumoShakerPatch : public ValueTreeWrapper
{
public:
    using ByteCallback = std::function<void (juce::uint8)>;
    using Parameter = LumoPatchParameter<LumoShakerPatch>;

    /* Starts with empty slots; a change is dropped silently while its slot is empty. */
    LumoShakerPatch();
    ~LumoShakerPatch() override;

    /* The slots hold no value themselves: the current one stays in the tree, so a slot assigned
       late hears only later changes. */
    ByteCallback onShakerMode;
    ByteCallback onVelocityResponse;
    ByteCallback onShakeResponse;
    ByteCallback onPitch;
    ByteCallback onResonance;
    ByteCallback onDensity;
    ByteCallback onDecay;
    ByteCallback onLevel;
    ByteCallback onPan;
    ByteCallback onFx;

    /* Calls at most one slot for each change. */
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override;

    /** The 10 parameters in the instrument's order. */
    static const std::vector<Parameter>& getParameters();

    /* The table's rows refer to these objects, so they are static and not owned by a record. */
    static const juce::Identifier ShakerPatchId;
    static const juce::Identifier ShakerModePropertyId;
    static const juce::Identifier VelocityResponsePropertyId;
    static const juce::Identifier ShakeResponsePropertyId;
    static const juce::Identifier PitchPropertyId;
    static const juce::Identifier ResonancePropertyId;
    static const juce::Identifier DensityPropertyId;
    static const juce::Identifier DecayPropertyId;
    static const juce::Identifier LevelPropertyId;
    static const juce::Identifier PanPropertyId;
    static const juce::Identifier FxPropertyId;

protected:
    /* Puts 0 into each of the ten properties. */
    void initValueTree() override;

private:
    /* Makes the record non-copyable and lets JUCE report leaked records in debug builds. */
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LumoShakerPatch)
};
