// Setting commands: each setting written to the state tree becomes its SET.

#include "device/protocol/LumoComm.h"

#include <cmath>

namespace
{
using Set = LumoCommandSet;

/** A text as the instrument's fixed 63-byte name field: its UTF-8 bytes,
    cut at a character boundary when longer, the rest zero. */
std::vector<juce::uint8> nameField (const juce::String& text)
{
    // Starting from all zeros means the bytes behind a short name need no separate padding.
    std::vector<juce::uint8> field ((size_t) LumoComm::nameFieldBytes, 0);
    const auto utf8 = text.toUTF8();
    const auto* bytes = reinterpret_cast<const juce::uint8*> (utf8.getAddress());
    // JUCE counts the terminating null in sizeInBytes, so one is taken off to get the length of
    // the text alone. An empty text gives 0 and leaves the field all zero.
    const auto length = (size_t) utf8.sizeInBytes() - 1;

    // With 62 ASCII letters followed by a two-byte character, length is 64 and end starts at 63,
    // on the second byte of that character. The loop steps back to 62 and the character is dropped
    // whole. A text of exactly 63 bytes fills the field and leaves no zero at its end.
    size_t end = std::min (length, field.size());
    // Never end inside a character: step back over continuation bytes to
    // the lead byte of the character that does not fit.
    if (end < length)
        while (end > 0 && (bytes[end] & 0xC0) == 0x80)
            --end;

    std::copy (bytes, bytes + end, field.begin());
    return field;
}

juce::uint8 flag (bool value)
{
    return value ? 1 : 0;
}
} // namespace

std::function<void()> LumoComm::reportingFailure (const char* text)
{
    // Keeps the pointer and not a copy of the text, so callers must pass text that outlives the
    // queued command, such as a literal.
    return [this, text] { reportCriticalCommsError (text); };
}

// Common route for settings that go out once per call. The data is moved into the command, and a
// failure only reports the given text; the state tree is not rolled back from here. Active mode
// and tempo use the debounced route instead, and auto power down builds its own queue entry.
void LumoComm::queueSetting (const char* name, juce::uint8 group, juce::uint16 parameter, std::vector<juce::uint8> data,
                             const char* failureText)
{
    queueSetCommand (name, group, parameter, std::move (data), nullptr, reportingFailure (failureText),
                     IsManuallyQueued::yes);
}

void LumoComm::queueActiveMode (ModeId part)
{
    // The instrument's index runs against the part order: Drums gives 3, Bass 2 and Chords 1. Lead
    // and any value outside the range give 0.
    const auto index =
        (part >= LumoMode::Drums && part <= LumoMode::Chords) ? (juce::uint8) (3 - part) : (juce::uint8) 0;
    // The part itself is passed beside the index, so Lead and an out-of-range part remain
    // different values here although both send 0.
    queueDebouncedSetCommand ("queueActiveMode", Set::kGroupSystem, Set::kSystemActiveMode, { index }, (int) part,
                              reportingFailure ("queueActiveMode failed"));
}

// Sends the tempo in hundredths, cut off and not rounded to a whole number.
void LumoComm::queueTempo (float tempo)
{
    // Formed in single precision: 119.99f * 100 is exactly 11999 there.
    const float hundredths = tempo * 100.0f;
    // A tempo beyond any 32-bit count (or not a number) has no such integer.
    const auto scaled = (std::isfinite (hundredths) && std::abs (hundredths) < 2147483648.0f)
                            ? (juce::uint32) (juce::int32) hundredths
                            : 0u;
    // High byte first: a tempo of 120 scales to 12000, or 0x2EE0, and goes out as 0x2E, 0xE0. Only
    // the low 16 bits are sent. The scaled value passes through a signed integer because
    // converting a negative float straight to an unsigned one is undefined in C++.
    queueDebouncedSetCommand ("queueTempo", Set::kGroupLooper, Set::kLooperTempo,
                              { (juce::uint8) (scaled >> 8), (juce::uint8) (scaled & 0xff) }, (double) tempo,
                              reportingFailure ("queueTempoCommand failure"));
}

void LumoComm::queueSetAmpVolume (juce::uint8 volume)
{
    queueSetting ("queueSetAmpVolume", Set::kGroupState, Set::kStateAmpVolume, { volume }, "queueSetAmpVolume failed");
}

void LumoComm::queueAutoPowerDown (bool enabled)
{
    // The layout is group, parameter high byte, parameter low byte, value. The high byte is
    // written as a fixed zero, so this form suits only parameters that fit in one byte.
    const std::vector<juce::uint8> body { Set::kGroupSystem, 0x00, (juce::uint8) Set::kSystemAutoPowerDown,
                                          flag (enabled) };
    // The lambda owns a copy of the body, since the queue calls it after this method has returned.
    addToSendQueue (
        [this, body] (SendQueueAction action)
        {
            if (action == SendQueueAction::perform)
                sendPayloadOfType (setMessageType, body, ResponseToMsgExpected::yes, OnlySendIfConnected::yes,
                                   CommsVersionToUse::inUse);
            else if (action == SendQueueAction::done_error)
                reportCriticalCommsError ("queueAutoPowerdownSetting failure");
        },
        "queueAutoPowerdownSetting", QueuePlacement::back, 0);
}

void LumoComm::queueSetDeviceUiLock (bool locked)
{
    // Any write of the lock pauses polling until the next completion marker.
    pollingEnabled = false;
    // Polling is already off when this is queued, so the pause starts now and not when the command
    // is sent. Progress messages do not end it, because their markers leave polling as it is.
    queueSetting ("queueSetDeviceUiLock", Set::kGroupSystem, Set::kSystemDeviceUiLock, { flag (locked) },
                  "queueSetDeviceUiLock failure");
}

void LumoComm::queueUsbMode (bool mobileMidiMode)
{
    queueSetting ("queueUsbMode", Set::kGroupSystem, Set::kSystemUsbMode, { flag (mobileMidiMode) },
                  "queueUsbModeCommand failure");
}

void LumoComm::queueSpeakerEnable (bool enabled)
{
    queueSetting ("queueSpeakerEnable", Set::kGroupState, Set::kStateSpeakerEnable, { flag (enabled) },
                  "queueSpeakerEnableCommand failure");
}

void LumoComm::queueMidiModeCommand (LumoDeviceProperties::MidiMode mode)
{
    queueSetting ("queueMidiModeCommand", Set::kGroupState, Set::kStateMidiMode, { (juce::uint8) mode },
                  "queueMidiModeCommand failure");
}

void LumoComm::queuePitchBendRange (juce::uint8 range)
{
    queueSetting ("queuePitchBendRange", Set::kGroupState, Set::kStatePitchBendRange, { range },
                  "queuePitchBendRange failure");
}

void LumoComm::queueRootNote (juce::int8 rootNote)
{
    // The signed note is sent as its two's complement byte, so -1 would go out as 0xFF.
    queueSetting ("queueRootNote", Set::kGroupState, Set::kStateSongRootNote, { (juce::uint8) rootNote },
                  "queueRootNoteChange failure");
}

void LumoComm::queueScaleIndex (juce::int8 scale)
{
    queueSetting ("queueScaleIndex", Set::kGroupState, Set::kStateScaleIndex, { (juce::uint8) scale },
                  "queueScaleIndex failure");
}

void LumoComm::queueSetSongName (const juce::String& name)
{
    // The name always takes up the whole field, so a shorter name also overwrites the tail of a
    // longer one sent before.
    queueSetting ("queueSetSongName", Set::kGroupState, Set::kStateSongName, nameField (name),
                  "queueSetSongName failed");
}

void LumoComm::queuePresetCrcs (const LumoDeviceProperties::CrcList& crcs)
{
    std::vector<juce::uint8> data;
    // Each checksum goes out low byte first, the reverse of parameters and tempo: 0x12345678
    // becomes 0x78, 0x56, 0x34, 0x12. The order of the list is kept.
    for (auto crc : crcs)
        for (int shift = 0; shift < 32; shift += 8)
            data.push_back ((juce::uint8) (crc >> shift));
    queueSetting ("queuePresetCrcs", Set::kGroupState, Set::kStatePresetCrcs, std::move (data),
                  "queuePresetCrcs failure");
}

void LumoComm::queuePresetName (ModeId part, const juce::String& name)
{
    // The part selects the parameter and is not repeated in the data, which holds only the name.
    queueSetting ("queuePresetName", Set::kGroupState, Set::presetNameParameter (part), nameField (name),
                  "queuePresetName failure");
}

void LumoComm::queueVibration (bool enabled)
{
    queueSetting ("queueVibration", Set::kGroupState, Set::kStateVibration, { flag (enabled) },
                  "queueVibrationCommand failure");
}

void LumoComm::queueSetMetronomeMode (e_metronome_mode mode)
{
    queueSetting ("queueSetMetronomeMode", Set::kGroupState, Set::kStateMetronomeMode, { (juce::uint8) mode },
                  "queueSetMetronomeMode failed");
}

void LumoComm::queueQuantize (ModeId part, LumoQuantize::ml_quantizer_mode mode)
{
    queueSetting ("queueQuantize", Set::kGroupLooper, Set::quantizeParameter (part), { (juce::uint8) mode },
                  "queueQuantizeSetting failure");
}
