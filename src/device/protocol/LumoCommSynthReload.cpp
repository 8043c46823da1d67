// The synth reload exchange and the seeker and modifier version counters.

#include "device/protocol/LumoComm.h"

namespace
{
using Set = LumoCommandSet;
} // namespace

// Queues one message with optional hooks for the moment before sending, for success and for
// failure. The reload and version exchanges are chains of such steps, in which the success hook of
// one queues the next. The placement decides whether a step waits behind other work or goes ahead
// of it.
void LumoComm::queueSystemStep (const char* name, juce::uint8 messageType, std::vector<juce::uint8> body,
                                QueuePlacement placement, std::function<void()> beforeSending,
                                std::function<void()> onSuccess, std::function<void()> onFailure)
{
    // Body and hooks are moved into the entry, because they are needed long after this call has
    // returned.
    addToSendQueue (
        [this, messageType, body = std::move (body), beforeSending = std::move (beforeSending),
         onSuccess = std::move (onSuccess), onFailure = std::move (onFailure)] (SendQueueAction action)
        {
            switch (action)
            {
                case SendQueueAction::perform:
                    // Runs when the entry's turn comes, not when it is queued, so time spent
                    // waiting in the queue does not count against a timer started here.
                    if (beforeSending)
                        beforeSending();
                    sendPayloadOfType (messageType, body, ResponseToMsgExpected::yes, OnlySendIfConnected::yes,
                                       CommsVersionToUse::inUse);
                    break;
                case SendQueueAction::done_success:
                    // A null hook is skipped, so a step that ends its chain can simply pass
                    // nullptr.
                    if (onSuccess)
                        onSuccess();
                    break;
                case SendQueueAction::done_error:
                    if (onFailure)
                        onFailure();
                    break;
            }
        },
        name, placement, 0);
}

//==============================================================================
void LumoComm::queueReloadSynthPart()
{
    // The reload command waits its turn at the back. Only when it succeeds does polling for its
    // state begin; if it fails, the error is reported and no poll is queued.
    queueSystemStep (
        "queueReloadSynthPart", setMessageType,
        { Set::kGroupSystem, 0x00, (juce::uint8) Set::kSystemReloadSynthPart, 0x01 }, QueuePlacement::back, nullptr,
        [this] { queueRequestReloadSynthPartState(); },
        reportingFailure ("queueReloadSynthPart -> SendQueueAction::done_error"));
}

// Asks once whether the reload is still going on and queues itself again while it is. Each poll is
// placed at the front, so work already waiting stays behind until the series ends by completion,
// timeout or error.
void LumoComm::queueRequestReloadSynthPartState()
{
    // The watchdog only ends this exchange: a bulk transfer queued meanwhile
    // is not this exchange's to drop.
    queueSystemStep (
        "queueGetReloadSynthPartState", getMessageType,
        { Set::kGroupSystem, 0x00, (juce::uint8) Set::kSystemReloadSynthPart }, QueuePlacement::front,
        [this]
        {
            // The time counts from the first poll of the series.
            if (! bulk.watchdog.isTimerRunning())
                bulk.watchdog.start (reloadTimeoutMs);
        },
        [this]
        {
            // Three outcomes follow a successful poll: a false reloadState ends the series
            // quietly, a true one with time left polls again, and a true one after the timeout
            // gives up with an error. The state is tested first, so a reload that finishes late
            // still counts as done.
            if (! reloadState.load())
            {
                // The timer has to be stopped on every way out. If it kept running, the first poll
                // of the next reload would not start it afresh and would inherit the old time.
                bulk.watchdog.stopTimer();
            }
            else if (! bulk.watchdog.hasTimedOut.load())
            {
                // Queues a new entry and does not call itself in a loop, so the stack does not
                // grow with the number of polls.
                queueRequestReloadSynthPartState();
            }
            else
            {
                bulk.watchdog.stopTimer();
                reportCriticalCommsError ("queueGetReloadSynthPartState -> bulkTransferWatchdogTimer.hasTimedOut ()");
            }
        },
        [this]
        {
            // A failed poll ends the series at once, even with time left, and is not retried here.
            bulk.watchdog.stopTimer();
            reportCriticalCommsError ("queueGetReloadSynthPartState -> SendQueueAction::done_error");
        });
}

//==============================================================================
void LumoComm::queueIncrementVersion (const char* getName, juce::uint16 parameter, std::atomic<juce::uint8>& version,
                                      void (LumoComm::*queueSet) (juce::uint8), const char* failureText)
{
    // Reads the version first and increments only after that read has succeeded, so a failed GET
    // changes nothing and sends no SET. The counter is captured by reference and must live as long
    // as the queued entry, which the two member counters passed below do.
    queueSystemStep (
        getName, getMessageType, { Set::kGroupSystem, 0x00, (juce::uint8) parameter }, QueuePlacement::back, nullptr,
        [this, &version, queueSet]
        {
            // The counter is one byte wide, so 255 is followed by 0.
            const auto next = (juce::uint8) (version.load() + 1);
            // Stored before the SET is even queued, so the local counter keeps the new value if
            // that SET later fails.
            version = next;
            (this->*queueSet) (next);
        },
        reportingFailure (failureText));
}

void LumoComm::queueIncrementSeekerVersion()
{
    queueIncrementVersion ("queueIncrementSeekerVersion", Set::kSystemSeekerVersion, seekerVersion,
                           &LumoComm::queueSetSeekerVersion,
                           "queueIncrementSeekerVersion -> SendQueueAction::done_error");
}

void LumoComm::queueIncrementModifierVersion()
{
    queueIncrementVersion ("queueIncrementModifierVersion", Set::kSystemModifierVersion, modifierVersion,
                           &LumoComm::queueSetModifierVersion,
                           "queueIncrementModifierVersion -> SendQueueAction::done_error");
}

void LumoComm::queueSetSeekerVersion (juce::uint8 version)
{
    // Placed at the front so that, after an increment, the SET goes ahead of work that was already
    // waiting when the GET finished. It needs no success hook, because nothing follows it.
    queueSystemStep ("queueSetSeekerVersion", setMessageType,
                     { Set::kGroupSystem, 0x00, (juce::uint8) Set::kSystemSeekerVersion, version },
                     QueuePlacement::front, nullptr, nullptr,
                     reportingFailure ("queueSetSeekerVersion -> SendQueueAction::done_error"));
}

void LumoComm::queueSetModifierVersion (juce::uint8 version)
{
    queueSystemStep ("queueSetModifierVersion", setMessageType,
                     { Set::kGroupSystem, 0x00, (juce::uint8) Set::kSystemModifierVersion, version },
                     QueuePlacement::front, nullptr, nullptr,
                     reportingFailure ("queueSetModifierVersion -> SendQueueAction::done_error"));
}
