/*
 * Declares a mixer record whose callbacks are public slots filled in by its user. A change in the
 * tree reaches valueTreePropertyChanged, which finds the slot through the table from getParameters
 * and calls it with a byte. Adding a parameter takes an identifier, a slot and a table row, placed
 * where the instrument's order needs it.
 */
#pragma once

#include "device/state/LumoPatchParameter.h"

/** The instrument's mixer: levels, pans and sends of the parts and the shared
    delay and reverb settings, 25 byte parameters with one callback each. */
class LumoMixerPatch : public ValueTreeWrapper
{
public:
    using ByteCallback = std::function<void (juce::uint8)>;
    using Parameter = LumoPatchParameter<LumoMixerPatch>;

    /* All callback slots start empty, so changes pass without effect until some are assigned. */
    LumoMixerPatch();
    ~LumoMixerPatch() override;

    /* Slots are called in place, so a callback must not replace itself while it runs. Whatever it
       captures has to outlive the record or the slot has to be cleared first. */
    ByteCallback onPart1MixLevel;
    ByteCallback onPart1MixPan;
    ByteCallback onPart1MixFxA;
    ByteCallback onPart1MixFxB;
    ByteCallback onPart2MixLevel;
    ByteCallback onPart2MixPan;
    ByteCallback onPart2MixFxA;
    ByteCallback onPart2MixFxB;
    ByteCallback onPart3MixLevel;
    ByteCallback onPart3MixPan;
    ByteCallback onPart3MixFxA;
    ByteCallback onPart3MixFxB;
    ByteCallback onDrumsLevel;
    ByteCallback onDrumsReverbLevel;
    /* The delay and reverb slots take the same raw byte as the levels; no scaling to time or
       frequency happens in this record. */
    ByteCallback onDelayTime;
    ByteCallback onDelayLowCut;
    ByteCallback onDelayLowPass;
    ByteCallback onDelayFeedback;
    ByteCallback onDelayTempoSync;
    ByteCallback onDelayLevel;
    ByteCallback onReverbMode;
    ByteCallback onReverbPreDelay;
    ByteCallback onReverbTime;
    ByteCallback onReverbDamping;
    ByteCallback onReverbLevel;

    /* Runs the callback synchronously, inside the notification of the property change. */
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override;

    /** The 25 parameters in the instrument's order. */
    static const std::vector<Parameter>& getParameters();

    /* Identifiers must outlive the parameter table, whose rows hold references to them; as static
       members they exist once for all records. */
    static const juce::Identifier MixerPatchId;
    static const juce::Identifier Part1MixLevelPropertyId;
    static const juce::Identifier Part1MixPanPropertyId;
    static const juce::Identifier Part1MixFxAPropertyId;
    static const juce::Identifier Part1MixFxBPropertyId;
    static const juce::Identifier Part2MixLevelPropertyId;
    static const juce::Identifier Part2MixPanPropertyId;
    static const juce::Identifier Part2MixFxAPropertyId;
    static const juce::Identifier Part2MixFxBPropertyId;
    static const juce::Identifier Part3MixLevelPropertyId;
    static const juce::Identifier Part3MixPanPropertyId;
    static const juce::Identifier Part3MixFxAPropertyId;
    static const juce::Identifier Part3MixFxBPropertyId;
    static const juce::Identifier DrumsLevelPropertyId;
    static const juce::Identifier DrumsReverbLevelPropertyId;
    static const juce::Identifier DelayTimePropertyId;
    static const juce::Identifier DelayLowCutPropertyId;
    static const juce::Identifier DelayLowPassPropertyId;
    static const juce::Identifier DelayFeedbackPropertyId;
    static const juce::Identifier DelayTempoSyncPropertyId;
    static const juce::Identifier DelayLevelPropertyId;
    static const juce::Identifier ReverbModePropertyId;
    static const juce::Identifier ReverbPreDelayPropertyId;
    static const juce::Identifier ReverbTimePropertyId;
    static const juce::Identifier ReverbDampingPropertyId;
    static const juce::Identifier ReverbLevelPropertyId;

protected:
    /* Resets every parameter to 0, in table order. */
    void initValueTree() override;

private:
    /* Copying is disabled, and JUCE's leak detector reports records still alive at shutdown in
       debug builds. */
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LumoMixerPatch)
};
