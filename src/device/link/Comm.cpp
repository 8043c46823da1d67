#include "device/link/Comm.h"

#include "device/link/NuvraCommPacket.h"
#include "device/link/SysExPacking.h"
#include "foundation/DebugLog.h"
#include "foundation/URLHelpers.h"

#include <juce_events/juce_events.h>

#include <mutex>
#include <thread>

namespace
{
const juce::String logTag ("Comm");

constexpr juce::uint8 systemGroup = 1;
constexpr juce::uint16 systemInfoParameter = 1;
constexpr juce::uint16 serialNumberParameter = 6;

// A valid system-info reply value: major, minor, patch, payload size (u16).
constexpr int systemInfoValueLength = 5;

// The instrument reports its largest payload plus this many bytes.
constexpr int reportedPayloadOverhead = 8;

// A time-out report that names no message.
constexpr juce::uint16 noSequence = 0xFFFF;

juce::String noActiveGetEventText()
{
    return "Lumo::parseCommandGet - payload received with no active send event";
}
} // namespace

Comm::Comm() = default;

Comm::~Comm()
{
    stopCommsThreads();
}

juce::int64 Comm::nowMs()
{
    return juce::Time::currentTimeMillis();
}

//==============================================================================
void Comm::init (juce::ValueTree persistentDeviceTree, juce::ValueTree runtimeDeviceTree)
{
    runtimeTree = runtimeDeviceTree;

    appProperties.wrap (persistentDeviceTree);
    appProperties.onCommType = [this] (CommType type) { setRequestedTransportFor (type); };
    appProperties.valueTree.addListener (&appProperties);

    commProperties.wrapOrCreate (runtimeTree);
    commProperties.onRequestUserCallback = [this] (juce::int64 token) { queueUserCallback (token); };
    commProperties.onEnabled = [this] (bool value) { setEnabled (value); };
    commProperties.valueTree.addListener (&commProperties);
    userCallbackWriter.wrap (runtimeTree);

    firmwareUpdateProperties.wrapOrCreate (runtimeTree);
    firmwareUpdateProperties.onFirmwareUploadRunning = [this] (bool running) { setEnabled (! running); };
    firmwareUpdateProperties.valueTree.addListener (&firmwareUpdateProperties);
    firmwareUpdateStarted.watch (firmwareUpdateProperties.valueTree);

    installTransportCallbacks (serialComm);
    midiComm.connectionProperties.wrap (runtimeTree);
    installTransportCallbacks (midiComm);

    highPriorityPollTimer.callable = [this] { pollTick (highPriorityPolls); };
    lowPriorityPollTimer.callable = [this] { pollTick (lowPriorityPolls); };

    derivedInit (persistentDeviceTree, runtimeDeviceTree);

    setRequestedTransportFor (appProperties.getCommType());

    stallTimeoutMs = defaultStallTimeoutMs;

    dequeueThread.callable = [this] { dequeueSendCommand(); };
    commsEventThread.callable = [this] { dequeueCommsEvent(); };
    deviceDetectionThread.callable = [this] { doDeviceDetection(); };
    dfuCheckThread.callable = [this] { checkForDfuMode(); };

    highPriorityPollTimer.startTimer (125);
    lowPriorityPollTimer.startTimer (1000);

    // The send and event threads run above the detection and recovery threads.
    dequeueThread.startThread (juce::Thread::Priority::highest);
    commsEventThread.startThread (juce::Thread::Priority::highest);
    deviceDetectionThread.startThread (juce::Thread::Priority::high);
    dfuCheckThread.startThread (juce::Thread::Priority::high);
}

void Comm::stopCommsThreads()
{
    if (threadsStopped.exchange (true))
        return;

    highPriorityPollTimer.stopTimer();
    lowPriorityPollTimer.stopTimer();

    // Every wait of these threads ends when it is asked to stop (below), so
    // each stops well within its time; one that had to be killed is a fault
    // worth a line in the log.
    bool allStopped = true;
    const auto stop = [&allStopped] (juce::Thread& thread)
    {
        if (thread.stopThread (threadStopTimeoutMs))
            return;
        allStopped = false;
        DebugLog (logTag, "ERROR --- Comm::stopCommsThreads - \"" + thread.getThreadName() + "\" did not stop within " +
                              juce::String (threadStopTimeoutMs) + " ms and was killed");
    };

    // All asked at once, and their waits woken, so they stop together.
    for (auto* thread :
         { static_cast<juce::Thread*> (&dfuCheckThread), static_cast<juce::Thread*> (&deviceDetectionThread),
           static_cast<juce::Thread*> (&commsEventThread), static_cast<juce::Thread*> (&dequeueThread) })
    {
        thread->signalThreadShouldExit();
        thread->notify();
    }
    dfuCheckThread.signal();
    commsEvents->wake.signal();
    commsEvents->sendWake.signal();
    stop (dfuCheckThread);
    stop (deviceDetectionThread);
    stop (commsEventThread);
    stop (dequeueThread);

    if (allStopped)
        DebugLog (logTag, "Comm::stopCommsThreads - every link thread stopped, none killed");

    // The transports live on after this object's queues; from now on their
    // reports are dropped.
    commsEvents->accepting = false;
    std::lock_guard<RecursivePriorityMutex> lock (commsEvents->lock);
    commsEvents->events.clear();
}

void Comm::setRequestedTransportFor (CommType type)
{
    // Always the kind the setting names, also when a switch back is asked for
    // before an earlier switch was carried out; the detection thread makes
    // the requested transport current.
    requestedTransport = type == MidiCommType ? static_cast<NuvraComm*> (&midiComm) : &serialComm;
    deviceDetectionThread.notify();
}

//==============================================================================
void Comm::setEnabled (bool shouldBeEnabled)
{
    if (shouldBeEnabled == enabled.load())
        return;

    if (! shouldBeEnabled)
    {
        enabled = false;
        currentTransport.load()->close();
        return;
    }

    if (deviceDetectionState.load() == DeviceDetectionState::connected)
    {
        DebugLog (logTag, "Comm::setEnabled - UNEXPECTED: deviceDetectionState != DeviceDetectionState::connected");
        return;
    }

    enabled = true;
    startDeviceDetection();
    deviceDetectionThread.notify();
}

void Comm::startDeviceDetection()
{
    const auto state = deviceDetectionState.load();
    if (state == DeviceDetectionState::checkDfuMode || state == DeviceDetectionState::deviceInDfuMode ||
        state == DeviceDetectionState::openingNewComms || state == DeviceDetectionState::idle)
    {
        setDeviceDetectionState (DeviceDetectionState::getList);
        detectionIntervalMs = 250;
    }

    setEnabled (true);
    detectionIntervalMs = 250;
}

void Comm::setDeviceDetectionState (DeviceDetectionState newState)
{
    if (deviceDetectionState.exchange (newState) == newState)
        return;

    const auto status = newState == DeviceDetectionState::deviceInDfuMode ? CommProperties::DfuMode
                        : newState == DeviceDetectionState::connected     ? CommProperties::Connected
                                                                          : CommProperties::NotConnected;
    postTreeWrite (
        [this, status]
        {
            if (commProperties.getConnectionStatus() != status)
                commProperties.setConnectionStatus (status, true);
        });

    detectionIntervalMs =
        (newState == DeviceDetectionState::getList || newState == DeviceDetectionState::startDfuCheck) ? 250 : 1;
    // A waiting detection pass looks at once at a state another thread set
    // (a transport's report, the recovery result, a restart). Its own steps
    // do not wake it: the pause after a scan that found nothing is what keeps
    // an app without an instrument from listing the ports without end.
    if (deviceDetectionThread.getThreadId() != juce::Thread::getCurrentThreadId())
        deviceDetectionThread.notify();
}

//==============================================================================
void Comm::queueCommsEvent (std::function<void()> event)
{
    if (event != nullptr)
        pushCommsEvent (*commsEvents, { std::move (event), {}, 0 });
}

void Comm::pushCommsEvent (CommsEventQueue& queue, CommsEvent event)
{
    if (! queue.accepting.load())
        return;
    {
        std::lock_guard<RecursivePriorityMutex> lock (queue.lock);
        queue.events.push_back (std::move (event));
    }
    queue.wake.signal();
}

void Comm::dequeueCommsEvent()
{
    auto& queue = *commsEvents;
    std::optional<CommsEvent> event;
    {
        std::lock_guard<RecursivePriorityMutex> lock (queue.lock);
        if (! queue.events.empty())
        {
            event = std::move (queue.events.front());
            queue.events.pop_front();
        }
    }

    if (event)
    {
        if (event->call)
            event->call();
        else
            handleReceivedPacket (event->packet, event->sequence);
        // The command a completion left at the front goes out from here: an
        // exchange of many messages (a bulk transfer) then costs no hand-over
        // to "dequeueThread" per message. The slot keeps one command in
        // flight whichever thread takes it.
        while (performNextCommand())
        {
        }
        if (! sendBusy.load() && getSendQueueSize() > 0)
            commsEvents->sendWake.signal(); // the transport could not take it yet
    }
    else // woken at once by queueCommsEvent, and by a stop request
    {
        queue.wake.wait (-1);
    }
}

void Comm::installTransportCallbacks (NuvraComm& transport)
{
    // The callbacks hold the event queue itself, so a report made while the
    // transport shuts down after this object's queue is gone is dropped safely.
    auto events = commsEvents;
    auto* transportPointer = &transport;

    // Only the shared queue is touched here; the queued events, which use this
    // object, run on "commsEventThread" and never after it has stopped.
    transport.setPacketCallback (
        [events] (const uint8_t* payload, uint16_t length, uint8_t sequence) {
            pushCommsEvent (*events, { nullptr, std::vector<juce::uint8> (payload, payload + length), sequence });
        });

    transport.setStatusCallback (
        [this, events, transportPointer] (NuvraCommStatus status, uint16_t detail)
        {
            // The MIDI transport's time-out names no message: it gives up on
            // the one written last, so that one is named here, as the report
            // is made, before the event waits its turn behind other events.
            if (status == NuvraCommStatus::timedOut && transportPointer->getCommType() == MidiCommType)
            {
                const auto sequence = events->lastWrittenSequence.load();
                detail = sequence < 0 ? noSequence : (uint16_t) sequence;
            }
            pushCommsEvent (*events, { [this, transportPointer, status, detail]
                                       { handleStatusUpdate (transportPointer, status, detail); },
                                       {},
                                       0 });
        });
}

//==============================================================================
bool Comm::canSendOn (NuvraComm* transport)
{
    // A MIDI link can send while at least one of the instrument's output ports is open.
    if (transport->getCommType() == MidiCommType)
        return transport->isOutputAvailable();

    return transport->isOpen() && ! sendBusy.load() && transport->isOutputAvailable();
}

bool Comm::performNextCommand()
{
    // One perform at a time, whichever thread: the next may only begin once
    // the last has returned, also when its answer was handled meanwhile.
    const std::lock_guard<std::mutex> onePerform (performLock);
    auto* transport = currentTransport.load();
    if (! canSendOn (transport))
        return false;

    std::unique_lock<RecursivePriorityMutex> activeLock (activeSendEventLock);
    std::unique_lock<RecursivePriorityMutex> queueLock (sendQueueLock);
    if (sendQueue.empty() || activeSendEvent.action != nullptr)
        return false;

    sendBusy = true;
    activeSendEvent = std::move (sendQueue.front());
    sendQueue.pop_front();
    // Until this entry has written its message, a late repeat of the
    // previous answer (after a resend) must not complete it.
    activeEntryUnsent = true;
    queueLock.unlock();
    const SendEvent performing = activeSendEvent;
    activeLock.unlock();

    lastSendTimeMs = nowMs();
    performing.action (SendQueueAction::perform);
    return true;
}

bool Comm::isOnCommsEventThread() const
{
    // By id: Thread::getCurrentThread looks the thread up in a shared list,
    // which costs more than the rest of a queued poll.
    return commsEventThread.getThreadId() == juce::Thread::getCurrentThreadId();
}

void Comm::dequeueSendCommand()
{
    if (performNextCommand())
        return;

    auto* transport = currentTransport.load();
    int waitMs = unconnectedSendWaitMs;
    if (deviceDetectionState.load() == DeviceDetectionState::connected)
    {
        const auto timeout = stallTimeoutMs.load();
        if (timeout > 0 && nowMs() - lastSendTimeMs.load() > timeout)
        {
            reportStall (transport);
            lastSendTimeMs = nowMs();
        }
        // Looked at again just after the stall time would pass (a command
        // taken meanwhile moves it on; the next look then waits again).
        if (timeout > 0)
            waitMs = (int) juce::jlimit ((juce::int64) 1, timeout + 1, lastSendTimeMs.load() + timeout + 1 - nowMs());
    }
    else
    {
        lastSendTimeMs = nowMs();
    }

    // Waiting for an answer or for work: an entry being queued, the slot
    // being freed and the transport freeing its packet all wake this at once.
    // Only a transport that cannot take a packet for another reason (no MIDI
    // output yet) is looked at again after a millisecond.
    if (! sendBusy.load() && getSendQueueSize() > 0)
        waitMs = 1;
    commsEvents->sendWake.wait (waitMs);
}

void Comm::reportStall (NuvraComm* transport)
{
    if (transport->getCommType() == MidiCommType)
    {
        reportGeneralCommsError ("midi comms has stalled");
        return;
    }

    reportCriticalCommsError ("Comms has stalled, disconnecting");
    transport->close();
}

int Comm::getSendQueueSize()
{
    std::lock_guard<RecursivePriorityMutex> lock (sendQueueLock);
    return (int) sendQueue.size();
}

//==============================================================================
void Comm::resetActiveSendEvent()
{
    {
        std::lock_guard<RecursivePriorityMutex> lock (activeSendEventLock);
        if (! sendBusy.load())
            return;
        activeSendEvent = SendEvent();
        sendBusy = false;
        activeEntryUnsent = false;
    }
    // The send thread is woken only when an entry waits for the freed slot;
    // one queued later wakes it itself (addToSendQueue queues, then looks at
    // the slot, which is free by then). On "commsEventThread" the slot is
    // looked at after the event anyway.
    if (! isOnCommsEventThread() && getSendQueueSize() > 0)
        commsEvents->sendWake.signal();
}

void Comm::clearSendAndBulkTranferQueues()
{
    // The bulk lock comes before the send queue's: bulk steps queue their
    // follow-ups while holding it.
    bulk.clear (
        [this]
        {
            std::lock_guard<RecursivePriorityMutex> queueLock (sendQueueLock);
            sendQueue.clear();
        });
}

void Comm::clearPollFlags()
{
    for (auto* polls : { &lowPriorityPolls, &highPriorityPolls })
        for (auto& entry : *polls)
            if (entry.inFlight != nullptr)
                entry.inFlight->exchange (false);
    linkLost();
}

void Comm::deviceDisconnected()
{
    postTreeWrite (
        [this]
        {
            firmwareUpdateProperties.setSerialPortForFwUpdater (juce::String(), false);
            commProperties.setConnectionStatus (CommProperties::NotConnected, true);
            commProperties.setFirmwareVersion (CommProperties::defaultFirmwareVersion, false);
            commProperties.setHardwareSerialNumber (CommProperties::defaultHardwareSerialNumber, false);
        });
}

void Comm::postTreeWrite (std::function<void()> write)
{
    treeWriter.post (std::move (write));
}

Comm::FirmwareUpdateStartedCopy::~FirmwareUpdateStartedCopy()
{
    tree.removeListener (this);
}

void Comm::FirmwareUpdateStartedCopy::watch (const juce::ValueTree& firmwareUpdateTree)
{
    tree = firmwareUpdateTree;
    started = (bool) tree.getProperty (FirmwareUpdateProperties::FirmwareUpdateStartedId, false);
    tree.addListener (this);
}

void Comm::FirmwareUpdateStartedCopy::valueTreePropertyChanged (juce::ValueTree& changed,
                                                                const juce::Identifier& property)
{
    if (property == FirmwareUpdateProperties::FirmwareUpdateStartedId)
        started = (bool) changed.getProperty (property, false);
}

void Comm::resetComms (std::optional<DeviceDetectionState> nextState)
{
    {
        std::lock_guard<RecursivePriorityMutex> activeLock (activeSendEventLock);
        bulk.clear (
            [this]
            {
                std::lock_guard<RecursivePriorityMutex> queueLock (sendQueueLock);
                resetActiveSendEvent();
                sendQueue.clear();
                clearPollFlags();
            });
    }
    deviceDisconnected();

    if (nextState.has_value())
        setDeviceDetectionState (*nextState);
}

//==============================================================================
void Comm::addToSendQueue (SendEvent::Action action, const juce::String& name, QueuePlacement placement,
                           int signatureVersion)
{
    // An entry without an action could never be completed and would hold the
    // send slot until the stall report.
    if (action == nullptr)
    {
        DebugLog (logTag, "addToSendQueue - refusing an entry without an action: " + name);
        return;
    }

    SendEvent event;
    event.action = std::move (action);
    event.id = SendEvent::newId();
    event.name = name;
    event.resetAfterCompletion = false;
    event.signatureVersion = signatureVersion;

    {
        std::lock_guard<RecursivePriorityMutex> lock (sendQueueLock);
        if (placement == QueuePlacement::front)
            sendQueue.push_front (std::move (event));
        else
            sendQueue.push_back (std::move (event));
    }
    // While a command is in flight the send thread could not take this one:
    // freeing the slot wakes it (resetActiveSendEvent finds the queue
    // non-empty). So a follow-up queued by a completion wakes it once, when
    // it can go, not also before.
    if (! sendBusy.load() && ! isOnCommsEventThread())
        commsEvents->sendWake.signal();
}

void Comm::queueCommand (const char* name, juce::uint8 messageType, juce::uint8 group, juce::uint16 parameter,
                         std::vector<juce::uint8> data, std::function<void()> onPerform,
                         std::function<void()> onFailure, IsManuallyQueued manuallyQueued)
{
    if (deviceDetectionState.load() != DeviceDetectionState::connected)
        return;

    if (manuallyQueued == IsManuallyQueued::no)
    {
        for (auto& entry : highPriorityPolls)
        {
            if (entry.group == group && entry.parameter == parameter)
            {
                entry.pendingSet = true;
                break;
            }
        }
    }

    auto command = [this, messageType, group, parameter, data = std::move (data), onPerform = std::move (onPerform),
                    onFailure = std::move (onFailure)] (SendQueueAction action)
    {
        switch (action)
        {
            case SendQueueAction::perform:
            {
                if (onPerform)
                    onPerform();

                std::vector<juce::uint8> body;
                body.reserve (data.size() + 3);
                body.push_back (group);
                body.push_back ((juce::uint8) (parameter >> 8));
                body.push_back ((juce::uint8) (parameter & 0xff));
                body.insert (body.end(), data.begin(), data.end());

                sendPayloadOfType (messageType, body, ResponseToMsgExpected::yes, OnlySendIfConnected::yes,
                                   CommsVersionToUse::inUse);

                for (auto& entry : highPriorityPolls)
                {
                    if (entry.group == group && entry.parameter == parameter)
                    {
                        if (messageType == setMessageType && entry.pendingSet.load())
                            entry.pendingSince = juce::Time::getMillisecondCounter();
                        break;
                    }
                }
                break;
            }
            case SendQueueAction::done_error:
                if (onFailure)
                    onFailure();
                break;
            case SendQueueAction::done_success:
                break;
        }
    };

    addToSendQueue (std::move (command), juce::String (name), QueuePlacement::back, 0);
}

void Comm::queueGetCommand (const char* name, juce::uint8 group, juce::uint16 parameter, std::vector<juce::uint8> data,
                            std::function<void()> onPerform, std::function<void()> onFailure)
{
    queueCommand (name, getMessageType, group, parameter, std::move (data), std::move (onPerform),
                  std::move (onFailure), IsManuallyQueued::yes);
}

void Comm::queueSetCommand (const char* name, juce::uint8 group, juce::uint16 parameter, std::vector<juce::uint8> data,
                            std::function<void()> onPerform, std::function<void()> onFailure,
                            IsManuallyQueued manuallyQueued)
{
    queueCommand (name, setMessageType, group, parameter, std::move (data), std::move (onPerform),
                  std::move (onFailure), manuallyQueued);
}

void Comm::queuePollCommand (const char* name, juce::uint8 group, juce::uint16 parameter, std::atomic<bool>* inFlight)
{
    queueCommand (
        name, getMessageType, group, parameter, {}, nullptr,
        [inFlight]
        {
            if (inFlight != nullptr)
                inFlight->store (false);
        },
        IsManuallyQueued::yes);
}

void Comm::sendPayloadOfType (juce::uint8 messageType, const std::vector<juce::uint8>& body,
                              ResponseToMsgExpected responseExpected, OnlySendIfConnected onlyIfConnected,
                              CommsVersionToUse version)
{
    auto* transport = currentTransport.load();

    const auto requested = (int) version;
    const auto signature = (requested == 1 || requested == 2) ? requested : commsVersionInUse.load();

    if (onlyIfConnected == OnlySendIfConnected::yes && deviceDetectionState.load() != DeviceDetectionState::connected)
    {
        // The link this message belongs to is gone. It is not written; the
        // slot is freed so that the queue moves on.
        {
            std::lock_guard<RecursivePriorityMutex> lock (activeSendEventLock);
            activeSendEvent.resetAfterCompletion = true;
        }
        transport->reset();
        expectedSequenceNumber = 255;
        DebugLog (logTag, "sendPayloadOfType - link not connected, message dropped");
        resetActiveSendEvent();
        return;
    }

    std::vector<juce::uint8> payload;
    payload.reserve (body.size() + 1);
    payload.push_back (messageType);
    payload.insert (payload.end(), body.begin(), body.end());

    // The one check of a payload's length, for both transports: a frame the
    // transport would refuse gets neither a resend nor a time-out, so the
    // entry would hold the send slot for good. It fails instead, and the
    // next command goes out.
    const auto limit = getMaxPayloadLength (*transport);
    if ((int) payload.size() > limit)
    {
        juce::Uuid id;
        juce::String name;
        {
            std::lock_guard<RecursivePriorityMutex> lock (activeSendEventLock);
            id = activeSendEvent.id;
            name = activeSendEvent.name;
        }
        failActiveEntryLater (id,
                              [this, name, size = (int) payload.size(), limit]
                              {
                                  reportCriticalCommsError ("(" + name + ") payload of " + juce::String (size) +
                                                            " bytes is longer than the link's limit of " +
                                                            juce::String (limit) + " bytes; the command failed");
                              });
        return;
    }

    const auto sequence = transport->sequenceNumber;
    transport->sequenceNumber = (juce::uint8) (sequence + 1 == 255 ? 0 : sequence + 1);
    expectedSequenceNumber = sequence;
    activeEntryUnsent = false;
    commsEvents->lastWrittenSequence = sequence;

    transport->write (payload.data(), (uint16_t) payload.size(), sequence,
                      responseExpected == ResponseToMsgExpected::yes, (CommsSignatureVersion) signature);
}

void Comm::queueUserCallback (juce::int64 token)
{
    auto marker = [this, token] (SendQueueAction action)
    {
        if (action != SendQueueAction::perform)
            return;

        // Posted like every tree write of the link, so the token arrives
        // behind all of them; a link that has stopped hands back no token.
        // Posted from "commsEventThread", behind the events queued before:
        // the callbacks of a pull finished just now (its file written) run
        // there, as an event of their own.
        queueCommsEvent (
            [this, token]
            {
                postTreeWrite (
                    [this, token]
                    {
                        if (threadsStopped.load())
                            return;
                        ValueTreeWrapper::ScopedAnnounceUnchanged announce (userCallbackWriter);
                        userCallbackWriter.setValue (token, CommProperties::UserCallbackPropertyId, false);
                    });
            });
        resetActiveSendEvent();
    };

    addToSendQueue (std::move (marker), "queueUserCallback", QueuePlacement::back, 0);
}

void Comm::queueRequestSystemInfo()
{
    lastSendTimeMs = nowMs();

    auto request = [this] (SendQueueAction action)
    {
        if (action == SendQueueAction::perform)
            sendPayloadOfType (getMessageType, { systemGroup, 0x00, (juce::uint8) systemInfoParameter },
                               ResponseToMsgExpected::yes, OnlySendIfConnected::no, CommsVersionToUse::version2);
    };

    addToSendQueue (std::move (request), "queueRequestSystemInfo (With new sig bytes)", QueuePlacement::back,
                    CommsSignatureVersion2);
}

//==============================================================================
bool Comm::completeActiveSendEvent (SendQueueAction action)
{
    std::lock_guard<RecursivePriorityMutex> lock (activeSendEventLock);
    if (activeSendEvent.action == nullptr)
        return false;

    // A copy: the callable may clear the slot it lives in.
    const auto callable = activeSendEvent.action;
    callable (action);

    if (activeSendEvent.resetAfterCompletion)
        activeSendEvent.reset();
    return true;
}

void Comm::packetTimedOut (juce::uint8 sequence)
{
    std::lock_guard<RecursivePriorityMutex> lock (activeSendEventLock);
    if (! completeActiveSendEvent (SendQueueAction::done_error))
        return;

    const auto expected = expectedSequenceNumber.load();
    if (expected == sequence)
        resetActiveSendEvent();
    else
        DebugLog (logTag, "activeSendEvent was not reset because the [" + juce::String (expected) +
                              "!=" + juce::String (sequence) +
                              "] expectedSequenceNumber does not match the sequence number with the timeout "
                              "status");
}

void Comm::midiPacketTimedOut (juce::uint16 sequence)
{
    std::lock_guard<RecursivePriorityMutex> lock (activeSendEventLock);
    DebugLog (logTag, "Comm::midiPacketTimedOut with sequence number: " + juce::String ((int) sequence));

    // A report that comes after the answer did (both were on their way at
    // once) is about a message whose entry has completed: the entry now
    // active has not written it, and keeps its own resends.
    if (sequence > 0xFF || activeSendEvent.action == nullptr || activeEntryUnsent.load() ||
        expectedSequenceNumber.load() != (juce::uint8) sequence)
    {
        DebugLog (logTag, "Comm::midiPacketTimedOut - the active entry did not write that message; it goes on");
        return;
    }

    // As on the serial link: the entry fails, so its failure handlers run
    // (a poll may be asked again, a bulk operation is removed).
    completeActiveSendEvent (SendQueueAction::done_error);
    resetActiveSendEvent();
    currentTransport.load()->reset();
}

juce::Uuid Comm::getActiveSendEventId()
{
    std::lock_guard<RecursivePriorityMutex> lock (activeSendEventLock);
    return activeSendEvent.id;
}

void Comm::failActiveEntryLater (const juce::Uuid& id, std::function<void()> report)
{
    // Completions run on "commsEventThread"; by then the entry may have been
    // cleared with the link, and a later one must not fail in its place.
    queueCommsEvent (
        [this, id, report = std::move (report)]
        {
            std::lock_guard<RecursivePriorityMutex> lock (activeSendEventLock);
            if (activeSendEvent.action == nullptr || activeSendEvent.id != id)
                return;
            completeActiveSendEvent (SendQueueAction::done_error);
            resetActiveSendEvent();
            if (report)
                report();
        });
}

void Comm::handleReceivedPacket (const std::vector<juce::uint8>& payload, juce::uint8 sequence)
{
    timeoutCount = 0;

    if (payload.empty())
        return;

    const auto size = (int) payload.size();
    switch (payload[0])
    {
        case getMessageType:
            // Type, group and the two parameter bytes at least.
            if (size < 4)
            {
                DebugLog (logTag, "Lumo::parseCommandGet - ignoring a GET reply of " + juce::String (size) +
                                      " bytes, sequence: " + juce::String (sequence));
                return;
            }
            parseCommandGet (payload.data() + 1, size - 1, sequence);
            break;

        case ackMessageType:
            // Type and the two error-code bytes at least.
            if (size < 3)
            {
                DebugLog (logTag, "Lumo::parseCommandAck - ignoring an acknowledgement of " + juce::String (size) +
                                      " bytes, sequence: " + juce::String (sequence));
                return;
            }
            parseCommandAck (payload, sequence);
            break;

        default:
            break;
    }
}

void Comm::parseCommandAck (const std::vector<juce::uint8>& payload, juce::uint8 sequence)
{
    std::lock_guard<RecursivePriorityMutex> lock (activeSendEventLock);

    auto* transport = currentTransport.load();
    transport->setResponseReceived (sequence);

    const int expected = expectedSequenceNumber.load();
    const int received = sequence;
    const int errorCode = (payload[1] << 8) | payload[2];

    const auto noActiveEventText = [&]
    {
        return "Lumo::parseCommandAck - payload received with no active send event. expected seqNum (" +
               juce::String (expected) + "), received: " + juce::String (received) +
               " - error code: " + juce::String (errorCode);
    };

    if (received < expected)
    {
        DebugLog (logTag, "Lumo::parseCommandAck - received earlier ack. expected (" + juce::String (expected) +
                              "), received: " + juce::String (received) + " - error code: " + juce::String (errorCode) +
                              "- > continuing to wait for correct response");
        return;
    }

    if (received > expected)
    {
        DebugLog (logTag, "Lumo::parseCommandAck - received incorrect ack. expected (" + juce::String (expected) +
                              "), received: " + juce::String (received) + " - error code: " + juce::String (errorCode));
        if (! completeActiveSendEvent (SendQueueAction::done_error))
            DebugLog (logTag, noActiveEventText());
    }
    else if (activeEntryUnsent.load())
    {
        // A repeat of the previous command's answer: the active entry has not
        // sent anything yet.
        DebugLog (logTag, noActiveEventText());
        return;
    }
    else if (errorCode == 0)
    {
        if (! completeActiveSendEvent (SendQueueAction::done_success))
            DebugLog (logTag, noActiveEventText());
    }
    else
    {
        if (! completeActiveSendEvent (SendQueueAction::done_error))
            DebugLog (logTag, noActiveEventText());
        reportGeneralCommsError ("(" + activeSendEvent.name + ") received ack with error (" +
                                 getErrorCodeName (errorCode) + ")");
    }

    resetActiveSendEvent();
    transport->reset();
}

juce::String Comm::describeActiveSendEvent() const
{
    if (! activeSendEvent.hasId())
        return "<warning - send event has missing ID - This should never be the case>";

    const auto name = activeSendEvent.name.isEmpty() ? juce::String ("<no name>") : activeSendEvent.name;
    return name + " (" + activeSendEvent.id.toDashedString() + ")";
}

void Comm::parseCommandGet (const juce::uint8* body, int length, juce::uint8 sequence)
{
    std::lock_guard<RecursivePriorityMutex> lock (activeSendEventLock);

    auto* transport = currentTransport.load();
    const int expected = expectedSequenceNumber.load();
    const int received = sequence;

    if (activeEntryUnsent.load())
    {
        // An answer from before the active entry wrote its message (a repeat
        // after a resend) belongs to no command in flight.
        DebugLog (logTag, noActiveGetEventText());
        return;
    }

    if (received != expected)
    {
        transport->reset();
        DebugLog (logTag, "Lumo::parseCommandGet - parseCommandGet [" + describeActiveSendEvent() +
                              "] - received incorrect response. expected (" + juce::String (expected) +
                              "), received: " + juce::String (received));
        if (received > expected)
        {
            if (! completeActiveSendEvent (SendQueueAction::done_error))
                DebugLog (logTag, noActiveGetEventText());
            resetActiveSendEvent();
        }
        return;
    }

    // A second answer to a GET already answered (the instrument answers the
    // transport's resend too) finds no command waiting: decoding it would
    // append a bulk piece twice or write a stale value.
    if (activeSendEvent.action == nullptr)
    {
        DebugLog (logTag, noActiveGetEventText() + "; ignored");
        return;
    }

    const auto group = body[0];
    const auto parameter = (juce::uint16) ((body[1] << 8) | body[2]);

    if (group != systemGroup || (parameter != systemInfoParameter && parameter != serialNumberParameter))
    {
        parseCommandGetDerived ({ body, length }, sequence,
                                [this] (SendQueueAction action)
                                {
                                    if (! completeActiveSendEvent (action))
                                        DebugLog (logTag, noActiveGetEventText());
                                });
        return;
    }

    if (parameter == serialNumberParameter)
    {
        transport->setResponseReceived (sequence);

        juce::String serialNumber;
        for (int i = 3; i < length && body[i] != 0; ++i)
            serialNumber += (juce::juce_wchar) body[i];

        // The number keys the instrument's locations: one that could reach
        // into another instrument's is not used at all.
        if (serialNumber.isNotEmpty() && ! URLHelpers::isUsableSerialNumber (serialNumber))
        {
            DebugLog (logTag, "ERROR --- the instrument's serial number \"" + serialNumber +
                                  "\" holds characters other than letters, digits, \"-\" and \"_\"; it is not used");
            serialNumber.clear();
        }
        postTreeWrite ([this, serialNumber] { commProperties.setHardwareSerialNumber (serialNumber, false); });
        finishGetSuccessfully();
        return;
    }

    parseSystemInfo (body, length, sequence);
}

void Comm::parseSystemInfo (const juce::uint8* body, int length, juce::uint8 sequence)
{
    const auto valueLength = length - 3;
    if (valueLength != systemInfoValueLength)
    {
        reportCriticalCommsError ("Unexpected SystemInfo payload length: " + juce::String (valueLength));
        return;
    }

    // Computed signed: a reported size that leaves too small a payload is
    // refused instead of wrapping round to a huge one.
    const int reportedSize = (body[6] << 8) | body[7];
    const int payloadSize = reportedSize - reportedPayloadOverhead;
    if (payloadSize < minimumMaxPayloadSize)
    {
        reportCriticalCommsError ("Invalid SystemInfo payload size: " + juce::String (reportedSize));
        return;
    }

    auto* transport = currentTransport.load();

    maxPayloadSize = (juce::uint16) payloadSize;

    const auto answeredVersion = activeSendEvent.signatureVersion;
    if (answeredVersion == CommsSignatureVersion1 || answeredVersion == CommsSignatureVersion2)
        commsVersionInUse = answeredVersion;

    transport->setResponseReceived (sequence);

    if (deviceDetectionState.load() != DeviceDetectionState::connected)
    {
        setDeviceDetectionState (DeviceDetectionState::connected);
        postTreeWrite (
            [this]
            {
                if (commProperties.getConnectionStatus() != CommProperties::Connected)
                    commProperties.setConnectionStatus (CommProperties::Connected, true);
            });
    }

    const bool serial = transport->getCommType() == SerialCommType;
    postTreeWrite (
        [this, serial, portName = serial ? getCurrentPortName() : juce::String(),
         version = juce::String::formatted ("%d.%d.%d", body[3], body[4], body[5])]
        {
            if (serial)
                firmwareUpdateProperties.setSerialPortForFwUpdater (portName, false);
            commProperties.setFirmwareVersion (version, false);
            commProperties.setConnectionStatus (CommProperties::Connected, true);
        });

    for (auto& callable : connectionEventCallbacks)
        if (callable)
            callable();

    finishGetSuccessfully();
}

void Comm::finishGetSuccessfully()
{
    if (! completeActiveSendEvent (SendQueueAction::done_success))
        DebugLog (logTag, noActiveGetEventText());
    resetActiveSendEvent();
    currentTransport.load()->reset();
}

juce::String Comm::getCurrentPortName() const
{
    std::lock_guard<RecursivePriorityMutex> lock (portListLock);
    const auto index = portIndex.load();
    return juce::isPositiveAndBelow (index, portList.size()) ? portList[index] : juce::String();
}

//==============================================================================
void Comm::handleStatusUpdate (NuvraComm* transport, NuvraCommStatus status, juce::uint16 detail)
{
    if (transport->getCommType() == MidiCommType)
        handleMidiStatusUpdate (status, detail);
    else
        handleSerialStatusUpdate (status, detail);
}

void Comm::pollTick (std::vector<PollEntry>& polls)
{
    if (deviceDetectionState.load() != DeviceDetectionState::connected || ! pollingEnabled.load())
        return;

    for (auto& entry : polls)
    {
        if (entry.inFlight != nullptr && entry.inFlight->exchange (true))
            continue;
        if (entry.poll)
            entry.poll();
    }
}

//==============================================================================
void Comm::reportGeneralCommsError (const juce::String& text)
{
    // Logged and listed at once on the reporting thread; the trigger is a tree write.
    CommProperties::keepGeneralCommsError (text);
    postTreeWrite ([this] { commProperties.toggleValue (CommProperties::ReportCommsErrorPropertyId, false); });
}

void Comm::reportCriticalCommsError (const juce::String& text)
{
    CommProperties::keepCriticalCommsError (text);
    postTreeWrite ([this] { commProperties.toggleValue (CommProperties::ReportCriticalCommsErrorPropertyId, false); });
}

int Comm::getMaxPayloadLength (NuvraComm& transport)
{
    // A MIDI frame travels as one SysEx message, whose packer takes frames up
    // to its own limit; the other transports frame up to the 16-bit length.
    if (transport.getCommType() == MidiCommType)
        return (int) SysExPacking::maxFrameLength - NuvraCommPacket::overhead;
    return NuvraCommPacket::maxPayloadSize;
}

juce::String Comm::getErrorCodeName (int code)
{
    static const char* const names[] = { "kErrorNone",
                                         "kErrorInvalidGroupId",
                                         "kErrorInvalidParameterId",
                                         "kErrorReadOnlyParameter",
                                         "kErrorWriteOnlyParameter",
                                         nullptr,
                                         "kErrorNotAClientCommand",
                                         "kErrorNotADeviceCommand",
                                         "kErrorInvalidCommand",
                                         "kErrorLengthMismatch",
                                         "kErrorCypressBootloadEnter",
                                         "kErrorTooManyRequestedBytes",
                                         "kErrorBulkTransferOverflow",
                                         "kErrorBulkTransferBusy",
                                         "kErrorFileCrcMismatch",
                                         "kErrorFileFileNotFound",
                                         "kErrorFileNoOpenFile",
                                         "kErrorFileDirectoryExists",
                                         "kErrorFileFileExists",
                                         "kErrorFileFileIsOpen",
                                         "kErrorFileUnableToDelete",
                                         "kErrorFileUnableToRname",
                                         "kErrorFileUnableToCreate",
                                         "kErrorFileDirectoryNotFound",
                                         "kErrorFileNoWriteAccess",
                                         "kErrorFileCloseError",
                                         "kErrorFileCommsBusy" };

    if (juce::isPositiveAndBelow (code, (int) std::size (names)) && names[code] != nullptr)
        return names[code];
    return "<unknown> (" + juce::String (code) + ")";
}

int Comm::getChunkByteCount (int headerLength, int bytesLeftInBlock) const
{
    return std::min ((int) maxPayloadSize.load() - headerLength, bytesLeftInBlock);
}

//==============================================================================
void Comm::initBulkTransfer (const BulkTransferOperation& operation, QueuePlacement,
                             std::function<void()> chunkCallback, std::function<void()> errorCallback,
                             const juce::String& name)
{
    bulk.start (operation, std::move (chunkCallback), std::move (errorCallback), name);
}

int Comm::getBulkQueueSize()
{
    return bulk.getQueueSize();
}

bool Comm::checkCrcAndCopy (const BulkTransferOperation::Blocks& blocks, int crcStartIndex, int dataOffset,
                            juce::MemoryOutputStream& output,
                            const std::function<void (const std::vector<juce::uint8>&)>& perBlock)
{
    // A block shorter than its header holds none of the data: the whole
    // transfer is refused before anything is copied.
    const auto needed = (size_t) juce::jmax (0, crcStartIndex, dataOffset);
    for (const auto& block : blocks)
        if (block.size() < needed)
            return false;

    for (const auto& block : blocks)
    {
        if (perBlock)
            perBlock (block);
        const auto start = (size_t) juce::jmax (0, dataOffset);
        output.write (block.data() + start, block.size() - start);
    }
    return true;
}
