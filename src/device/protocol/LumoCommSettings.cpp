// Setting commands: each setting written to the state tree becomes its SET.

#include "device/protocol/LumoComm.h"

void LumoComm::queueActiveMode (ModeId) {}
void LumoComm::queueSetAmpVolume (juce::uint8) {}
void LumoComm::queueAutoPowerDown (bool) {}
void LumoComm::queueSetDeviceUiLock (bool) {}
void LumoComm::queueSetMetronomeMode (e_metronome_mode) {}
void LumoComm::queueMidiModeCommand (LumoDeviceProperties::MidiMode) {}
void LumoComm::queuePitchBendRange (juce::uint8) {}
void LumoComm::queueUsbMode (bool) {}
void LumoComm::queueVibration (bool) {}
void LumoComm::queuePresetName (ModeId, const juce::String&) {}
void LumoComm::queuePresetCrcs (const LumoDeviceProperties::CrcList&) {}
void LumoComm::queueQuantize (ModeId, LumoQuantize::ml_quantizer_mode) {}
void LumoComm::queueRootNote (juce::int8) {}
void LumoComm::queueScaleIndex (juce::int8) {}
void LumoComm::queueSetSongName (const juce::String&) {}
void LumoComm::queueSpeakerEnable (bool) {}
void LumoComm::queueTempo (float) {}
