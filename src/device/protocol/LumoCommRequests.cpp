// GET requests: the connection list, the request properties and what each
// failed request reports and restores.

#include "content/records/MusicalNotes.h"
#include "device/protocol/LumoComm.h"

namespace
{
using Set = LumoCommandSet;
using P = LumoDeviceProperties;

// The connect loop walks this list front to back, so every read for Drums is queued before the
// first one for Bass, and Lead comes last.
constexpr LumoMode::ModeId playingParts[] = { LumoMode::Drums, LumoMode::Bass, LumoMode::Chords, LumoMode::Lead };
} // namespace

// Fills the list of callbacks for a new connection; nothing is requested while the list is being
// built. Entries are appended without clearing the list first, so a second call would double every
// request. Each lambda holds this object's pointer and must not be run after the object is gone.
void LumoComm::addAllConnectionEvents()
{
    auto& list = connectionEventCallbacks;

    // A marker dropped with a lost link's queue can no longer turn polling
    // back on, so each new connection starts with polling on.
    list.push_back (
        [this]
        {
            // Set before the first request is queued, so a pause left by queueSetDeviceUiLock on
            // the previous link does not carry over.
            pollingEnabled = true;
            queueRequestSerialNumber();
        });
    list.push_back ([this] { queueRequestSongName(); });
    list.push_back ([this] { queueRequestMetronomeMode(); });
    list.push_back ([this] { queueRequest ("queueRequestMidiMode", Set::kGroupState, Set::kStateMidiMode); });
    list.push_back ([this] { queueRequest ("queueRequestUsbMode", Set::kGroupSystem, Set::kSystemUsbMode); });
    list.push_back ([this]
                    { queueRequest ("queueRequestPitchBendRange", Set::kGroupState, Set::kStatePitchBendRange); });
    list.push_back ([this] { queueRequest ("queueRequestSpeakerEnable", Set::kGroupState, Set::kStateSpeakerEnable); });
    list.push_back ([this] { queueRequestAutoPowerDown(); });
    list.push_back ([this] { queueRequest ("queueRequestVibration", Set::kGroupState, Set::kStateVibration); });
    list.push_back ([this] { queueRequestRootNote(); });
    list.push_back ([this] { queueRequestScaleIndex(); });
    list.push_back (
        [this]
        {
            // One callback queues the reads of all four parts: four for Drums and five for each of
            // the others, 19 in total.
            for (auto part : playingParts)
            {
                queueRequestQuantize (part);
                // Drums has no delay field: delayField gives 0 for it, so a request would name no
                // real field.
                if (part != LumoMode::Drums)
                    queueRequestModeDelay (part);
                queueRequestModeReverb (part);
                queueRequestTuning (part);
                queueRequestPresetName (part);
            }
        });
    // Appended last, so when the list runs in order the reads above are already queued before any
    // write-back is scheduled.
    list.push_back ([this] { scheduleWaitingWriteBacks(); });
}

//==============================================================================
void LumoComm::queueRequest (const char* name, juce::uint8 group, juce::uint16 parameter,
                             std::function<void()> onFailure)
{
    queueGetCommand (name, group, parameter, {}, nullptr, std::move (onFailure));
}

// Queues a GET whose message is built here instead of in queueGetCommand. The body is fixed at the
// time of queueing, while sending waits until the queue calls the entry with perform. A null
// onFailure is allowed and means that a failed request ends without any action here.
void LumoComm::queueOwnRequest (const char* name, juce::uint8 group, juce::uint16 parameter,
                                std::function<void()> onFailure)
{
    // The parameter goes out high byte first: 0x5013 becomes 0x50, 0x13 behind the group byte.
    const std::vector<juce::uint8> body { group, (juce::uint8) (parameter >> 8), (juce::uint8) (parameter & 0xff) };
    addToSendQueue (
        [this, body, onFailure = std::move (onFailure)] (SendQueueAction action)
        {
            // The same lambda is called for each stage of the entry. Success needs no branch,
            // because this entry has nothing to do after a good answer.
            if (action == SendQueueAction::perform)
                sendPayloadOfType (getMessageType, body, ResponseToMsgExpected::yes, OnlySendIfConnected::yes,
                                   CommsVersionToUse::inUse);
            else if (action == SendQueueAction::done_error && onFailure)
                onFailure();
        },
        name, QueuePlacement::back, 0);
}

// Builds a failure handler that first reports and then posts a fallback value to the state tree.
// Only the pointer to the text is kept, so it must stay valid until the handler runs; the string
// literals passed in this file do.
std::function<void()> LumoComm::reportingFailureAndRestoring (const char* text,
                                                              std::function<void (LumoDeviceProperties&)> restore)
{
    return [this, text, restore = std::move (restore)]
    {
        // A null text restores silently, as the preset name and preset CRC reads do.
        if (text != nullptr)
            reportCriticalCommsError (text);
        // The fallback goes through postWrite instead of being applied on the spot, so it takes
        // its place among the other posted tree writes. The handler keeps its own restore function
        // and can be run again.
        postWrite (restore);
    };
}

void LumoComm::queueRequestSerialNumber()
{
    // No failure handler is given, so a failed read of the serial number is neither reported nor
    // replaced by a fallback from here.
    queueOwnRequest ("queueRequestSerialNumber", Set::kGroupSystem, Set::kSystemSerialNumber, nullptr);
}

void LumoComm::queueRequestSongName()
{
    // This failure goes to the general error report, whereas the metronome read below uses the
    // critical one. No fallback name is written.
    queueOwnRequest ("queueRequestSongName", Set::kGroupState, Set::kStateSongName,
                     [this] { reportGeneralCommsError ("queueRequestSongName failure"); });
}

void LumoComm::queueRequestMetronomeMode()
{
    queueRequest ("queueRequestMetronomeMode", Set::kGroupState, Set::kStateMetronomeMode,
                  reportingFailure ("queueRequestMetronomeMode failure"));
}

void LumoComm::queueRequestAutoPowerDown()
{
    queueOwnRequest ("queueRequestAutoPowerDown", Set::kGroupSystem, Set::kSystemAutoPowerDown, nullptr);
}

void LumoComm::queueRequestRootNote()
{
    // After a failed read the tree gets the note C as its root, replacing whatever it held before.
    queueRequest (
        "queueRequestRootNote", Set::kGroupState, Set::kStateSongRootNote,
        reportingFailureAndRestoring ("kStateSongRootNote failure", [] (P& p)
                                      { p.setValue (MusicalNotes::getNote ("C"), P::RootNotePropertyId, false); }));
}

void LumoComm::queueRequestScaleIndex()
{
    // The fallback is scale index 0, written after the failure has been reported.
    queueRequest ("queueRequestScaleIndex", Set::kGroupState, Set::kStateScaleIndex,
                  reportingFailureAndRestoring ("queueRequestScaleIndex failure",
                                                [] (P& p) { p.setValue (0, P::ScalePropertyId, false); }));
}

void LumoComm::queueRequestQuantize (ModeId part)
{
    // A failed read leaves the part's quantization as the tree already holds
    // it and sends nothing: a read error must not overwrite the instrument's
    // own setting, here or on the instrument.
    queueRequest ("queueRequestQuantize", Set::kGroupLooper, Set::quantizeParameter (part),
                  reportingFailure ("queueRequestQuantize failure"));
}

void LumoComm::queueRequestModeDelay (ModeId part)
{
    // Meant for Bass, Chords and Lead; the connect loop leaves Drums out before calling this.
    queueRequest ("queueRequestModeDelay", Set::kGroupAudioEngine, Set::delayField (part),
                  reportingFailure ("queueRequestModeDelay failure"));
}

void LumoComm::queueRequestModeReverb (ModeId part)
{
    queueRequest ("queueRequestModeReverb", Set::kGroupAudioEngine, Set::reverbField (part),
                  reportingFailure ("queueRequestModeReverb failure"));
}

void LumoComm::queueRequestPresetName (ModeId part)
{
    // The handler runs long after this call returns, so it keeps the part by value. The fallback
    // is the part's own name followed by " Default", and no error is reported.
    queueRequest ("queueRequestPresetName", Set::kGroupState, Set::presetNameParameter (part),
                  reportingFailureAndRestoring (nullptr, [part] (P& p)
                                                { p.setPresetName (part, LumoMode::getName (part) + " Default"); }));
}

void LumoComm::queueRequestPresetCrcs()
{
    queueRequest ("queueRequestPresetCrcs", Set::kGroupState, Set::kStatePresetCrcs,
                  reportingFailureAndRestoring (nullptr,
                                                [] (P& p) {
                                                    // A failed read replaces all four checksums with
                                                    // zero, so no stale value stays in the tree.
                                                    p.setPresetCrcs ({ 0, 0, 0, 0 });
                                                }));
}

void LumoComm::queueRequestTempo()
{
    // A failed read is reported and the tree falls back to a tempo of 120.
    queueRequest ("queueRequestTempo", Set::kGroupLooper, Set::kLooperTempo,
                  reportingFailureAndRestoring ("queueRequestTempo failure",
                                                [] (P& p) { p.setValue (120.0f, P::TempoPropertyId, false); }));
}

void LumoComm::queueRequestAmpVolume()
{
    // The poll is tied to a flag that is a member of this object, so its address stays good after
    // this call returns. No failure text is passed, unlike most one-time reads above.
    queuePollCommand ("queueRequestAmpVolume", Set::kGroupState, Set::kStateAmpVolume, &ampVolumeInFlight);
}

void LumoComm::queueRequestBatteryChargePercent()
{
    queuePollCommand ("queueRequestBatteryChargePercent", Set::kGroupState, Set::kStateBatteryChargePercent,
                      &batteryChargePercentInFlight);
}

void LumoComm::queueRequestLooperCrcs()
{
    queuePollCommand ("queueRequestLooperCrcs", Set::kGroupState, Set::kStateLooperCrcs, &looperCrcsInFlight);
}

void LumoComm::queueRequestTransportState()
{
    // This flag is shared with queueTransport, which clears it when a transport command fails.
    queuePollCommand ("queueRequestTransportState", Set::kGroupLooper, Set::kLooperTransportState,
                      &transportStateInFlight);
}

void LumoComm::restartDeviceDetection()
{
    // The connection base's own restart: an idle detection starts over from
    // the port list, the link is enabled and detection steps every 250 ms.
    startDeviceDetection();
}
