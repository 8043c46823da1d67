#pragma once

#include "device/state/LumoMode.h"

#include <juce_core/juce_core.h>

/** The instrument's command set as the command layer addresses it: the
    command groups, the parameters of each group, and the rules that derive a
    per-part parameter (or sound-engine field) from a part and back. The
    instrument numbers its parts the other way round: index = 3 - ModeId. */
class LumoCommandSet
{
public:
    // Groups.
    static constexpr juce::uint8 kGroupSystem = 1;
    static constexpr juce::uint8 kGroupAudioEngine = 2;
    static constexpr juce::uint8 kGroupState = 3;
    static constexpr juce::uint8 kGroupLooper = 7;
    static constexpr juce::uint8 kGroupFile = 9;

    // kGroupSystem parameters.
    static constexpr juce::uint16 kSystemInfo = 1;
    static constexpr juce::uint16 kSystemDfuMode = 2;
    static constexpr juce::uint16 kSystemActiveMode = 3;
    static constexpr juce::uint16 kSystemBulkData = 4;
    static constexpr juce::uint16 kSystemBulkProcessRx = 5;
    static constexpr juce::uint16 kSystemSerialNumber = 6;
    static constexpr juce::uint16 kSystemSaveStatus1 = 8;
    static constexpr juce::uint16 kSystemSaveStatus2 = 9;
    static constexpr juce::uint16 kSystemBulkRxStatus = 10;
    static constexpr juce::uint16 kSystemReloadSynthPart = 11;
    static constexpr juce::uint16 kSystemSeekerVersion = 12;
    static constexpr juce::uint16 kSystemModifierVersion = 13;
    static constexpr juce::uint16 kSystemDeviceUiLock = 14;
    static constexpr juce::uint16 kSystemBulkTxData = 16;
    static constexpr juce::uint16 kSystemBulkProcessTx = 17;
    static constexpr juce::uint16 kSystemBulkTxStatus = 18;
    static constexpr juce::uint16 kSystemRestart = 19;
    static constexpr juce::uint16 kSystemAutoPowerDown = 20;
    static constexpr juce::uint16 kSystemUsbMode = 21;

    // kGroupState parameters.
    static constexpr juce::uint16 kStateAmpVolume = 1;
    static constexpr juce::uint16 kStateLeadTuning = 8; // 8..11: 11 - ModeId
    static constexpr juce::uint16 kStateDrumsTuning = 11;
    static constexpr juce::uint16 kStateSpeakerEnable = 12;
    static constexpr juce::uint16 kStateMidiMode = 13;
    static constexpr juce::uint16 kStatePitchBendRange = 14;
    static constexpr juce::uint16 kStateBatteryChargePercent = 15;
    static constexpr juce::uint16 kStateSongRootNote = 18;
    static constexpr juce::uint16 kStateScaleIndex = 19;
    static constexpr juce::uint16 kStateLooperCrcs = 20;
    static constexpr juce::uint16 kStateSongName = 21;
    static constexpr juce::uint16 kStatePresetCrcs = 23;
    static constexpr juce::uint16 kStateLeadPresetName = 25; // 25..28: 28 - ModeId
    static constexpr juce::uint16 kStateDrumsPresetName = 28;
    static constexpr juce::uint16 kStateVibration = 29;
    static constexpr juce::uint16 kStateMetronomeMode = 32;
    static constexpr juce::uint16 kStatePresetDirWriteCounter = 44;
    static constexpr juce::uint16 kStateSongDirWriteCounter = 45;
    static constexpr juce::uint16 kStateSamplePoolDirWriteCounter = 46;

    // kGroupLooper parameters.
    static constexpr juce::uint16 kLooperTransportState = 1;
    static constexpr juce::uint16 kLooperTransportCommand = 2;
    static constexpr juce::uint16 kLooperLeadQuantize = 3; // 3..6: 6 - ModeId
    static constexpr juce::uint16 kLooperDrumsQuantize = 6;
    static constexpr juce::uint16 kLooperTempo = 7;
    static constexpr juce::uint16 kLooperAnyEvents = 8;

    // kGroupFile parameters.
    static constexpr juce::uint16 kFileGetFileCRC = 6;

    /** The parameter a part command uses when the part has none. */
    static constexpr juce::uint16 noPartParameter = 0xFFFF;

    static bool isPlayingPart (int part) { return part >= LumoMode::Drums && part <= LumoMode::Lead; }

    /** 11 - ModeId; 0xFFFF outside Drums..Lead. */
    static juce::uint16 tuningParameter (int part);
    /** 28 - ModeId; 0xFFFF outside Drums..Lead. */
    static juce::uint16 presetNameParameter (int part);
    /** 6 - ModeId; 6 outside Drums..Lead. */
    static juce::uint16 quantizeParameter (int part);

    /** The part's mixer fields; 0 (routed nowhere) where the part has none. */
    static juce::uint16 volumeField (int part);
    static juce::uint16 reverbField (int part);
    static juce::uint16 delayField (int part);

    /** The inverse rules: the part a parameter or field names, Invalid when none. */
    static LumoMode::ModeId partOfTuningParameter (juce::uint16 parameter);
    static LumoMode::ModeId partOfPresetNameParameter (juce::uint16 parameter);
    static LumoMode::ModeId partOfQuantizeParameter (juce::uint16 parameter);
    static LumoMode::ModeId partOfVolumeField (juce::uint16 field);
    static LumoMode::ModeId partOfReverbField (juce::uint16 field);
    static LumoMode::ModeId partOfDelayField (juce::uint16 field);
};
