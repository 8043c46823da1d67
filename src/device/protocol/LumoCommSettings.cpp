// Setting commands: each setting written to the state tree becomes its SET.

#include "device/protocol/LumoComm.h"

#include <cmath>

namespace
{
using Set = LumoCommandSet;

/** A failure handler that reports its text as a critical communication error. */
std::function<void()> reporting (LumoComm& comm, const char* text)
{
    return [&comm, text] { comm.reportCriticalCommsError (text); };
}
} // namespace

void LumoComm::queueActiveMode (ModeId part)
{
    const auto index = (part >= LumoMode::Drums && part <= LumoMode::Chords) ? (juce::uint8) (3 - part)
                                                                              : (juce::uint8) 0;
    queueDebouncedSetCommand ("queueActiveMode", Set::kGroupSystem, Set::kSystemActiveMode, { index },
                              (int) part, reporting (*this, "queueActiveMode failed"));
}

void LumoComm::queueTempo (float tempo)
{
    // Formed in single precision: 119.99f * 100 is exactly 11999 there.
    const float hundredths = tempo * 100.0f;
    // A tempo beyond any 32-bit count (or not a number) has no such integer.
    const auto scaled = (std::isfinite (hundredths) && std::abs (hundredths) < 2147483648.0f)
                            ? (juce::uint32) (juce::int32) hundredths
                            : 0u;
    queueDebouncedSetCommand ("queueTempo", Set::kGroupLooper, Set::kLooperTempo,
                              { (juce::uint8) (scaled >> 8), (juce::uint8) (scaled & 0xff) }, (double) tempo,
                              reporting (*this, "queueTempoCommand failure"));
}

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
