/*
 * Declares the typed view of the user parameter node: one identifier and one callback for each
 * parameter, and a table type that ties them together. Clients assign the callbacks; a property
 * change is then looked up in the table and delivered in the callback's own type. The stored type
 * and the delivered type differ on purpose, since the tree keeps signed numbers and the callbacks
 * mostly take narrower or unsigned ones.
 */
#pragma once

#include "foundation/ValueTreeWrapper.h"

#include <vector>

/** The instrument's 26 user parameters (motion-sensor ranges and filters,
    gesture rate, MIDI velocity and pitch-bend ranges, touch-pad filter),
    which the command layer sends together as one configuration block. */
class LumoUserParams : public ValueTreeWrapper
{
public:
    /** How a parameter is stored in the node. */
    enum class StoredAs
    {
        /* Used for the uint32 callbacks, whose upper half, from 2147483648 on, does not fit a
           signed 32-bit int. */
        Int64,
        /* Used for the uint16 and uint8 callbacks, whose full ranges fit an int. */
        Int,
        Float
    };

    /** One row of the parameter table: identifier, stored type, default and
        the dispatch to the row's callback with the converted value. */
    struct Parameter
    {
        /* A reference, so it must name an object that outlives the table, as the static
           identifiers do. It also makes rows impossible to assign, so the table cannot be sorted
           in place. */
        const juce::Identifier& id;
        StoredAs storedAs;
        /* One type for all rows: a double holds whole numbers up to 2^53 exactly, so integer
           defaults survive until initValueTree casts them. */
        double defaultValue;
        /* A plain function pointer, which only a lambda without captures converts to; the target
           object comes in as the first argument. */
        void (*dispatch) (LumoUserParams&, const juce::var&);
    };

    /* Names the node itself and is passed to the base class; it has no row in the table. */
    static const juce::Identifier LumoUserParamsId;

    static const juce::Identifier GestureGyroMinRatePropertyId;
    static const juce::Identifier ImuMinTiltPropertyId;
    static const juce::Identifier ImuMaxTiltPropertyId;
    static const juce::Identifier ImuMinShakeMtrcPropertyId;
    static const juce::Identifier ImuMaxShakeMtrcPropertyId;
    static const juce::Identifier ImuMinMovePropertyId;
    static const juce::Identifier ImuMaxMovePropertyId;
    static const juce::Identifier ImuMinBumpPropertyId;
    static const juce::Identifier ImuMaxBumpPropertyId;
    static const juce::Identifier ImuBumpDurationMsPropertyId;
    static const juce::Identifier ImuMinShakeEvtPropertyId;
    static const juce::Identifier ImuMaxShakeEvtPropertyId;
    static const juce::Identifier ImuShakeEvtDurationMsPropertyId;
    static const juce::Identifier MidiNoteOnVelMaxPropertyId;
    static const juce::Identifier MidiNoteOnVelMinPropertyId;
    static const juce::Identifier MidiNoteOffVelMaxPropertyId;
    static const juce::Identifier MidiNoteOffVelMinPropertyId;
    static const juce::Identifier MidiPitchBendMinPropertyId;
    static const juce::Identifier MidiPitchBendMaxPropertyId;
    static const juce::Identifier MidiPitchBendDeadbandPropertyId;
    static const juce::Identifier ImuAdvLpfAccFcPropertyId;
    static const juce::Identifier ImuAdvLpfGyrFcPropertyId;
    static const juce::Identifier ImuAdvCfAccThreshPropertyId;
    static const juce::Identifier ImuAdvCfAccWeightPropertyId;
    static const juce::Identifier ImuAdvCfGyrBiasWeightPropertyId;
    static const juce::Identifier CapAdvPadFcPropertyId;

    LumoUserParams();
    ~LumoUserParams() override;

    /* The argument type has to match what the row's converter returns, so changing one here means
       changing the row too. Values are delivered as converted, with no range check and no test
       that a Min lies below its Max. */
    std::function<void (juce::uint32)> onGestureGyroMinRate;
    std::function<void (float)> onImuMinTilt;
    std::function<void (float)> onImuMaxTilt;
    std::function<void (float)> onImuMinShakeMtrc;
    std::function<void (float)> onImuMaxShakeMtrc;
    std::function<void (float)> onImuMinMove;
    std::function<void (float)> onImuMaxMove;
    std::function<void (float)> onImuMinBump;
    std::function<void (float)> onImuMaxBump;
    std::function<void (juce::uint16)> onImuBumpDurationMs;
    std::function<void (float)> onImuMinShakeEvt;
    std::function<void (float)> onImuMaxShakeEvt;
    std::function<void (juce::uint16)> onImuShakeEvtDurationMs;
    std::function<void (juce::uint8)> onMidiNoteOnVelMax;
    std::function<void (juce::uint8)> onMidiNoteOnVelMin;
    std::function<void (juce::uint8)> onMidiNoteOffVelMax;
    std::function<void (juce::uint8)> onMidiNoteOffVelMin;
    std::function<void (juce::uint16)> onMidiPitchBendMin;
    std::function<void (juce::uint16)> onMidiPitchBendMax;
    std::function<void (juce::uint16)> onMidiPitchBendDeadband;
    std::function<void (juce::uint32)> onImuAdvLpfAccFc;
    std::function<void (juce::uint32)> onImuAdvLpfGyrFc;
    std::function<void (float)> onImuAdvCfAccThresh;
    std::function<void (float)> onImuAdvCfAccWeight;
    std::function<void (float)> onImuAdvCfGyrBiasWeight;
    std::function<void (juce::uint32)> onCapAdvPadFc;

    /* Reacts only to this object's own node and calls at most one callback for each change. */
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    /** The 26 parameters in the instrument's order. */
    static const std::vector<Parameter>& getParameters();

protected:
    /* Writes the default of every row, in table order. */
    void initValueTree() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LumoUserParams)
};
