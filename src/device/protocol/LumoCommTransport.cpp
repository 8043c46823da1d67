// Transport, erase, restart and DFU commands, completion markers and progress text.

#include "device/protocol/LumoComm.h"

namespace
{
using Set = LumoCommandSet;
using P = LumoDeviceProperties;

// Both erase operations travel as values of the same looper parameter that queueTransport uses.
constexpr juce::uint8 eraseActiveLoopOperation = 2;
constexpr juce::uint8 eraseSongOperation = 3;
} // namespace

// Queues a SET with a ready-made body and lets the caller choose whether a response is expected
// and whether a connection is required. Both choices are stored with the entry and applied when it
// is sent. A null onFailure means a failure is ignored here.
void LumoComm::queueOwnSend (const char* name, std::vector<juce::uint8> body, ResponseToMsgExpected response,
                             OnlySendIfConnected onlyIfConnected, std::function<void()> onFailure)
{
    addToSendQueue (
        [this, body = std::move (body), response, onlyIfConnected,
         onFailure = std::move (onFailure)] (SendQueueAction action)
        {
            if (action == SendQueueAction::perform)
                sendPayloadOfType (setMessageType, body, response, onlyIfConnected, CommsVersionToUse::inUse);
            else if (action == SendQueueAction::done_error && onFailure)
                onFailure();
        },
        name, QueuePlacement::back, 0);
}

void LumoComm::queueTransport (juce::uint8 operation)
{
    // A failed command leaves the transport state to be asked again at the next tick.
    queueOwnSend (
        "queueTransportCommand", { Set::kGroupLooper, 0x00, (juce::uint8) Set::kLooperTransportCommand, operation },
        ResponseToMsgExpected::yes, OnlySendIfConnected::yes, [this] { transportStateInFlight.store (false); });
}

void LumoComm::queueEraseActiveLoop()
{
    // Unlike queueTransport, which only clears a flag on failure, the erase commands take the
    // settings route and report their failure.
    queueSetting ("queueEraseActiveLoop", Set::kGroupLooper, Set::kLooperTransportCommand, { eraseActiveLoopOperation },
                  "queueEraseActiveLoop failure");
}

void LumoComm::queueEraseSong()
{
    queueSetting ("queueEraseSong", Set::kGroupLooper, Set::kLooperTransportCommand, { eraseSongOperation },
                  "queueEraseSong failure");
}

void LumoComm::queueRestartCommand()
{
    // The only command in this file that may be sent without an established connection. A response
    // is still expected, and a failure is reported.
    queueOwnSend ("queueRestartCommand", { Set::kGroupSystem, 0x00, (juce::uint8) Set::kSystemRestart, 0x01 },
                  ResponseToMsgExpected::yes, OnlySendIfConnected::no,
                  reportingFailure ("queueRestartCommand failure"));
}

void LumoComm::queueDfuModeCommand()
{
    // The body ends after the parameter and carries no value byte. No response is expected and no
    // failure handler is set, so the entry has no follow-up here.
    queueOwnSend ("queueDfuModeCommand", { Set::kGroupSystem, 0x00, (juce::uint8) Set::kSystemDfuMode },
                  ResponseToMsgExpected::no, OnlySendIfConnected::yes, nullptr);
}

//==============================================================================
void LumoComm::queueMarker (const char* name, std::function<void (LumoDeviceProperties&)> write, bool enablesPolling)
{
    // Queues an entry that sends nothing to the instrument. It sits at the back, so its write is
    // posted only after the entries ahead of it have had their turn.
    addToSendQueue (
        [this, write = std::move (write), enablesPolling] (SendQueueAction action)
        {
            // The write must happen once per marker, so the calls for success and failure are
            // ignored.
            if (action != SendQueueAction::perform)
                return;
            // Posted behind every tree write posted before it, so its hearers
            // find the results of the work queued ahead of the marker.
            postWrite (write);
            // Follows the posted write, so polling stays off until the completion has been handed
            // over.
            if (enablesPolling)
                pollingEnabled = true;
            // No message went out, so no answer will arrive to finish this entry; the marker has
            // to release the queue itself.
            resetActiveSendEvent();
        },
        name, QueuePlacement::back, 0);
}

void LumoComm::queueLoadPresetCompleteCallback()
{
    // The property is toggled and not set to a fixed value, so two loads in a row each change it.
    // The final true turns polling back on once the load's queued work is through.
    queueMarker (
        "queueLoadPresetCompleteCallback", [] (P& p) { p.toggleValue (P::TriggerLoadPresetCompletePropertyId, false); },
        true);
}

void LumoComm::queueLoadSongCompleteCallback()
{
    queueMarker (
        "queueLoadSongCompleteCallback", [] (P& p) { p.toggleValue (P::TriggerLoadSongCompletePropertyId, false); },
        true);
}

void LumoComm::queuePullPresetCompleteCallback()
{
    queueMarker (
        "queuePullPresetCompleteCallback", [] (P& p) { p.toggleValue (P::PresetPullCompletePropertyId, false); }, true);
}

void LumoComm::queuePullSongCompleteCallback()
{
    queueMarker (
        "queuePullSongCompleteCallback", [] (P& p) { p.toggleValue (P::SongPullCompletePropertyId, false); }, true);
}

void LumoComm::queueProgressMessage (const juce::String& message)
{
    // The text is copied into the marker, because the caller's string may be gone by the time it
    // runs. Polling is left as it is, so a progress message in the middle of a transfer cannot
    // resume it.
    queueMarker (
        "queueProgressMessage", [message] (P& p) { p.setProgressMessage (message); }, false);
}
