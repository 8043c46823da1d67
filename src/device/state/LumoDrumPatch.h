/*
 * Models one drum voice as a ValueTree node whose parameters are bytes, each announced through its
 * own callback. The owner assigns the callbacks it needs and binds the object to a node; a
 * property change then passes through valueTreePropertyChanged and the shared parameter table to
 * the matching callback. LumoKitPatch holds several of these voices and tells their nodes apart by
 * index.
 */
#pragma once

#include "device/state/LumoPatchParameter.h"

/** One drum voice of a kit: 24 byte parameters with one callback each; the
    kit writes the voice's "index". */
class LumoDrumPatch : public ValueTreeWrapper
{
public:
    using ByteCallback = std::function<void (juce::uint8)>;
    using Parameter = LumoPatchParameter<LumoDrumPatch>;

    LumoDrumPatch();
    ~LumoDrumPatch() override;

    /* Removing a callback breaks the table at compile time, but adding one does not: without a row
       in getParameters it is never reached by the dispatch. */
    ByteCallback onDrumMode;
    ByteCallback onAmpVelocity;
    ByteCallback onSnapLevel;
    ByteCallback onSnapColor;
    ByteCallback onBendDepth;
    ByteCallback onBendTime;
    ByteCallback onModulationRatio;
    ByteCallback onModulationDetune;
    ByteCallback onModulationDepth;
    ByteCallback onModulationVelocityDepth;
    ByteCallback onDecayRelease;
    ByteCallback onDecayHold;
    ByteCallback onEnsnare;
    ByteCallback onGrit;
    ByteCallback onFlamCount;
    ByteCallback onFlamRate;
    ByteCallback onFuzz;
    ByteCallback onLevel;
    ByteCallback onPan;
    ByteCallback onTailLevel;
    ByteCallback onTailDelay;
    ByteCallback onTailDecay;
    ByteCallback onFx;
    ByteCallback onNote;

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override;

    /** The 24 parameters in the instrument's order. */
    static const std::vector<Parameter>& getParameters();

    static const juce::Identifier DrumPatchId;
    /* Written by the kit before the voice joins its tree; a voice used alone has none, and the
       kit's lookup counts a missing index as 0. */
    static const juce::Identifier IndexPropertyId;
    static const juce::Identifier DrumModePropertyId;
    static const juce::Identifier AmpVelocityPropertyId;
    static const juce::Identifier SnapLevelPropertyId;
    static const juce::Identifier SnapColorPropertyId;
    static const juce::Identifier BendDepthPropertyId;
    static const juce::Identifier BendTimePropertyId;
    static const juce::Identifier ModulationRatioPropertyId;
    static const juce::Identifier ModulationDetunePropertyId;
    static const juce::Identifier ModulationDepthPropertyId;
    static const juce::Identifier ModulationVelocityDepthPropertyId;
    static const juce::Identifier DecayReleasePropertyId;
    static const juce::Identifier DecayHoldPropertyId;
    static const juce::Identifier EnsnarePropertyId;
    static const juce::Identifier GritPropertyId;
    static const juce::Identifier FlamCountPropertyId;
    static const juce::Identifier FlamRatePropertyId;
    static const juce::Identifier FuzzPropertyId;
    static const juce::Identifier LevelPropertyId;
    static const juce::Identifier PanPropertyId;
    static const juce::Identifier TailLevelPropertyId;
    static const juce::Identifier TailDelayPropertyId;
    static const juce::Identifier TailDecayPropertyId;
    static const juce::Identifier FxPropertyId;
    static const juce::Identifier NotePropertyId;

protected:
    /* Covers the table's parameters only, so a voice created here starts without an index. */
    void initValueTree() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LumoDrumPatch)
};
