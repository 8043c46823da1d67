#pragma once

#include "device/link/BulkTransferEngine.h"
#include "device/link/BulkTransferHelper.h"
#include "device/link/CommProperties.h"
#include "device/link/CommsSignatureVersion.h"
#include "device/link/DeviceDetectionState.h"
#include "device/link/LambdaHiResTimer.h"
#include "device/link/LambdaThread.h"
#include "device/link/NuvraComm.h"
#include "device/link/NuvraCommMidi.h"
#include "device/link/NuvraCommSerial.h"
#include "device/link/NuvraCommStatus.h"
#include "device/link/PollEntry.h"
#include "device/link/SendEvent.h"
#include "device/link/SendQueueAction.h"
#include "device/link/SignaledThread.h"
#include "device/link/WatchdogTimer.h"
#include "firmware/FirmwareUpdateProperties.h"
#include "foundation/LumoAppProperties.h"
#include "foundation/MessageThreadPoster.h"
#include "foundation/RecursivePriorityMutex.h"
#include "platform/WakeUpEvent.h"

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

/** The connection base of one instrument link. It owns the transports and
    decides which one is in use, runs the link's worker threads and poll
    timers, keeps the send queue with one command in flight at a time, matches
    acknowledgements and GET replies with that command, and publishes the
    link's state in the connection record. The command layer derives from it
    and supplies the instrument's command set through the three virtual hooks.

    The link's threads never touch a tree: every write they make to the
    connection record (and the firmware-update record) is posted to the
    message thread through one MessageThreadPoster, in the order the writes
    were made, and completion tokens are posted the same way behind them.
    What a thread must read back it keeps in an atomic of its own.

    A derived class must call stopCommsThreads() first thing in its own
    destructor: the threads call the hooks and read the derived class's poll
    flags, so they have to be stopped before the derived part is gone. */
class Comm
{
public:
    using DeviceDetectionState = ::DeviceDetectionState;
    using CompletionCallable = std::function<void (SendQueueAction)>;

    /** Where addToSendQueue puts an entry: the head (after the active entry) or the tail. */
    enum class QueuePlacement : int
    {
        front = 0,
        back = 1
    };

    /** A SET queued with no marks the matching high-priority poll entry as pending. */
    enum class IsManuallyQueued : int
    {
        no = 0,
        yes = 1
    };

    /** yes: the transport keeps the packet until its acknowledgement arrives. */
    enum class ResponseToMsgExpected : int
    {
        no = 0,
        yes = 1
    };

    /** yes: the message belongs to a connected link. */
    enum class OnlySendIfConnected : int
    {
        no = 0,
        yes = 1
    };

    /** 1 or 2: that frame signature; anything else: the version in use. */
    enum class CommsVersionToUse : int
    {
        inUse = 0,
        version1 = 1,
        version2 = 2
    };

    /** A received reply handed to the command layer: the body from the group
        byte on and its length. Valid only during the call. */
    struct GetCommand
    {
        const juce::uint8* data = nullptr;
        int length = 0;
    };

    /** The same for a received SET message. */
    struct SetCommand
    {
        const juce::uint8* data = nullptr;
        int length = 0;
    };

    /** Message types: byte 0 of every payload. */
    static constexpr juce::uint8 ackMessageType = 1;
    static constexpr juce::uint8 getMessageType = 2;
    static constexpr juce::uint8 setMessageType = 3;

    /** The smallest payload an instrument may report and still be served. */
    static constexpr int minimumMaxPayloadSize = 16;

    /** Packet time-outs in a row a connected serial link survives. */
    static constexpr int maxToleratedTimeouts = 5;

    /** Milliseconds without a command taken before a connected link reports a stall. */
    static constexpr juce::int64 defaultStallTimeoutMs = 5000;

    /** How long stopping waits for each link thread before it is killed. */
    static constexpr int threadStopTimeoutMs = 5000;

    /** The longest the send thread sleeps while the link is not connected:
        once it connects, the stall time is looked at within this. Every
        other link thread with nothing to do sleeps until work or a stop
        request wakes it. */
    static constexpr int unconnectedSendWaitMs = 1000;

    /** The longest payload (type byte included) the transport can carry in
        one frame; a longer one fails its command where it is framed. */
    static int getMaxPayloadLength (NuvraComm& transport);

    Comm();
    virtual ~Comm();

    /** Decodes a GET reply the base does not decode itself; ends by completing
        the active entry, clearing it and resetting the transport. Runs on
        "commsEventThread" with activeSendEventLock held. */
    virtual void parseCommandGetDerived (GetCommand reply, juce::uint8 sequence, CompletionCallable complete) = 0;
    virtual void parseCommandSetDerived (SetCommand reply, juce::uint8 sequence, CompletionCallable complete) = 0;

    /** Binds the command layer; called once from init. */
    virtual void derivedInit (juce::ValueTree persistentDeviceTree, juce::ValueTree runtimeDeviceTree) = 0;

    /** Told when the link is lost, right after the poll flags were cleared;
        on the thread that noticed the loss, possibly with the send-queue
        lock held: take no lock but ones that are never held around another. */
    virtual void linkLost() {}

    /** Binds the records, installs the transport callbacks, calls derivedInit,
        starts the poll timers and the four threads. Called once. */
    void init (juce::ValueTree persistentDeviceTree, juce::ValueTree runtimeDeviceTree);

    /** Stops the timers and threads (idempotent). Derived destructors call it first. */
    void stopCommsThreads();

    void setEnabled (bool shouldBeEnabled);
    bool isEnabled() const { return enabled.load(); }

    /** Runs the callable on "commsEventThread" after every event queued before it. Any thread. */
    void queueCommsEvent (std::function<void()> event);

    /** Frees the send slot without calling the active entry. */
    void resetActiveSendEvent();

    /** Drops every queued command and all bulk data without calling them. */
    void clearSendAndBulkTranferQueues();

    /** Writes the disconnected values into the records. */
    void deviceDisconnected();

    /** The reset step of the status handlers: clears the active entry, the
        queues, the poll flags and the instrument's identity. */
    void resetComms (std::optional<DeviceDetectionState> nextState = std::nullopt);

    /** Restarts detection from getList when it is idle, and enables the link. */
    void startDeviceDetection();

    /** Stores a new detection state and derives "connectedStatus" and the
        detection interval from it. */
    void setDeviceDetectionState (DeviceDetectionState newState);
    DeviceDetectionState getDeviceDetectionState() const { return deviceDetectionState.load(); }

    //==========================================================================
    // Send queue

    /** Queues one entry; never blocks for long; any thread, also from inside a
        performing or completing entry. */
    void addToSendQueue (SendEvent::Action action, const juce::String& name, QueuePlacement placement,
                         int signatureVersion);

    /** Queues a command at the back, only while connected. */
    void queueCommand (const char* name, juce::uint8 messageType, juce::uint8 group, juce::uint16 parameter,
                       std::vector<juce::uint8> data, std::function<void()> onPerform, std::function<void()> onFailure,
                       IsManuallyQueued manuallyQueued);

    void queueGetCommand (const char* name, juce::uint8 group, juce::uint16 parameter, std::vector<juce::uint8> data,
                          std::function<void()> onPerform, std::function<void()> onFailure);

    void queueSetCommand (const char* name, juce::uint8 group, juce::uint16 parameter, std::vector<juce::uint8> data,
                          std::function<void()> onPerform, std::function<void()> onFailure,
                          IsManuallyQueued manuallyQueued);

    /** A GET whose failure clears the poll's in-flight flag. */
    void queuePollCommand (const char* name, juce::uint8 group, juce::uint16 parameter, std::atomic<bool>* inFlight);

    /** Writes one message through the current transport with the next sequence
        byte. Called only by a performing entry. */
    void sendPayloadOfType (juce::uint8 messageType, const std::vector<juce::uint8>& body,
                            ResponseToMsgExpected responseExpected, OnlySendIfConnected onlyIfConnected,
                            CommsVersionToUse version);

    /** Queues the marker that hands the token back to the message thread once
        everything queued before it is done. */
    void queueUserCallback (juce::int64 token);

    /** Queues the GET of the system information, the request that makes a link connected. */
    void queueRequestSystemInfo();

    //==========================================================================
    // Bulk transfers

    /** The most the instrument's file system holds: no file on it is larger. */
    static constexpr juce::uint32 instrumentStorageBytes = 64 * 1024 * 1024;

    /** The largest total a length-prefixed pull that hands its blocks away
        as they come (a file read) may announce. */
    static constexpr juce::uint32 maxLengthPrefixedPullBytes = instrumentStorageBytes;

    /** The largest total a length-prefixed pull that keeps its blocks until
        it ends (a folder listing) may announce: all of it sits in memory. */
    static constexpr juce::uint32 maxHeldPullBytes = 4 * 1024 * 1024;

    /** The most a pull without an announced length may receive before it fails. */
    static constexpr juce::uint32 maxPullBytes = 4 * 1024 * 1024;

    /** Queues a transfer behind those already queued and its first chunk event
        at the back of the send queue (the placement has no effect). */
    void initBulkTransfer (const BulkTransferOperation& operation, QueuePlacement placement,
                           std::function<void()> chunkCallback, std::function<void()> errorCallback,
                           const juce::String& name);

    /** Joins received blocks: calls perBlock with each block, then appends its
        bytes from dataOffset on. False, with nothing written, when any block
        is shorter than dataOffset or crcStartIndex. */
    static bool checkCrcAndCopy (const BulkTransferOperation::Blocks& blocks, int crcStartIndex, int dataOffset,
                                 juce::MemoryOutputStream& output,
                                 const std::function<void (const std::vector<juce::uint8>&)>& perBlock);

    int getBulkQueueSize();

    //==========================================================================
    // Errors

    void reportGeneralCommsError (const juce::String& text);
    void reportCriticalCommsError (const juce::String& text);

    /** Name of an acknowledgement's error code, as error texts carry it. */
    static juce::String getErrorCodeName (int code);

    /** Data bytes of one bulk chunk: the payload size left after the header,
        at most what is left of the block. Zero or less means no chunk can be
        sent and the caller must refuse it. */
    int getChunkByteCount (int headerLength, int bytesLeftInBlock) const;

    //==========================================================================
    // State read by the derived layers and tests

    juce::uint16 getMaxPayloadSize() const { return maxPayloadSize.load(); }
    int getCommsVersionInUse() const { return commsVersionInUse.load(); }
    juce::uint8 getExpectedSequenceNumber() const { return expectedSequenceNumber.load(); }
    bool isSendBusy() const { return sendBusy.load(); }
    int getDetectionIntervalMs() const { return detectionIntervalMs.load(); }
    /** Serial port scans the detection thread has begun so far. */
    int getPortScanCount() const { return portScans.load(); }
    NuvraComm* getCurrentTransport() const { return currentTransport.load(); }
    NuvraComm* getRequestedTransport() const { return requestedTransport.load(); }
    int getSendQueueSize();

protected:
    /** Completes the active entry with an action; false when it holds none. */
    bool completeActiveSendEvent (SendQueueAction action);

    /** Time-out of a sequence byte reported by the transport: fails the active entry. */
    void packetTimedOut (juce::uint8 sequence);

    /** The MIDI transport gave up on the message of this sequence byte: the
        active entry fails as it does on a serial time-out, unless it is no
        longer the one that wrote that message. */
    void midiPacketTimedOut (juce::uint16 sequence);

    /** Clears the in-flight flag of every poll entry. */
    void clearPollFlags();

    /** The port being tried, or empty when portIndex is outside portList. */
    juce::String getCurrentPortName() const;

    static juce::int64 nowMs();

    /** Routes a transport's status reports and received packets to
        "commsEventThread", which handles them one at a time in arrival order. */
    void installTransportCallbacks (NuvraComm& transport);

    //==========================================================================
    NuvraCommSerial serialComm;
    NuvraCommMidi midiComm;
    std::atomic<NuvraComm*> currentTransport { &serialComm };
    std::atomic<NuvraComm*> requestedTransport { &serialComm };

    std::vector<PollEntry> highPriorityPolls, lowPriorityPolls;

    std::atomic<bool> pollingEnabled { true };
    std::vector<std::function<void()>> connectionEventCallbacks;
    std::atomic<juce::uint16> maxPayloadSize { 0 };
    std::atomic<DeviceDetectionState> deviceDetectionState { DeviceDetectionState::openingNewComms };

    BulkTransferEngine bulk { *this };

    LumoAppProperties appProperties;
    CommProperties commProperties;
    FirmwareUpdateProperties firmwareUpdateProperties;
    juce::ValueTree runtimeTree;

    std::atomic<juce::uint8> expectedSequenceNumber { 0 };

    LambdaHiResTimer highPriorityPollTimer { "highPriorityPollTimer" };
    LambdaHiResTimer lowPriorityPollTimer { "lowPriorityPollTimer" };
    LambdaThread dequeueThread { "dequeueThread" };
    LambdaThread commsEventThread { "commsEventThread" };
    LambdaThread deviceDetectionThread { "deviceDetectionThread" };

    std::atomic<int> commsVersionInUse { CommsSignatureVersion1 };
    std::atomic<int> portIndex { 0 };
    juce::StringArray portList;
    mutable RecursivePriorityMutex portListLock; // portList is built on the detection thread

    RecursivePriorityMutex sendQueueLock;
    std::deque<SendEvent> sendQueue;
    RecursivePriorityMutex activeSendEventLock;
    SendEvent activeSendEvent;
    std::atomic<bool> sendBusy { false };
    std::atomic<bool> activeEntryUnsent { false }; // taken from the queue, its message not yet written
    std::mutex performLock;                        // held while a command is taken and performed

    SignaledThread dfuCheckThread { "DfuCheckThread" };

    std::atomic<juce::int64> stallTimeoutMs { 0 };
    std::atomic<juce::int64> lastSendTimeMs { nowMs() };

    std::atomic<bool> enabled { false };

    std::atomic<int> timeoutCount { 0 };
    std::atomic<int> detectionIntervalMs { 250 };
    std::atomic<int> portScans { 0 };

private:
    /** The comms-event queue. Shared with the transports' callbacks, which may
        still fire while the transports are destroyed after it. */
    /** One entry of the comms-event queue: a callable, or else a received
        packet, which is kept as bytes so that handing one over allocates
        only its copy. */
    struct CommsEvent
    {
        std::function<void()> call;
        std::vector<juce::uint8> packet;
        juce::uint8 sequence = 0;
    };

    struct CommsEventQueue
    {
        RecursivePriorityMutex lock;
        std::deque<CommsEvent> events;
        WakeUpEvent wake;
        std::atomic<bool> accepting { true };

        // "dequeueThread"'s wake-up.
        WakeUpEvent sendWake;

        // The sequence byte of the message written last: a transport's
        // time-out report is matched with it when the report is made.
        std::atomic<int> lastWrittenSequence { -1 };
    };

    static void pushCommsEvent (CommsEventQueue& queue, CommsEvent event);

    // Thread bodies
    void dequeueSendCommand();
    /** Takes the next command and performs it when the link can send and no
        command is in flight; false when it took none. */
    bool performNextCommand();
    bool isOnCommsEventThread() const;
    void dequeueCommsEvent();

    void doDeviceDetection();
    void runDeviceDetectionStep();
    void checkForDfuMode();
    void pollTick (std::vector<PollEntry>& polls);

    bool canSendOn (NuvraComm* transport);
    void reportStall (NuvraComm* transport);

    // Received packets and status reports, on "commsEventThread"
    void handleReceivedPacket (const std::vector<juce::uint8>& payload, juce::uint8 sequence);
    void handleStatusUpdate (NuvraComm* transport, NuvraCommStatus status, juce::uint16 detail);
    void handleSerialStatusUpdate (NuvraCommStatus status, juce::uint16 detail);
    void handleMidiStatusUpdate (NuvraCommStatus status, juce::uint16 detail);
    void handleSerialTimeout (juce::uint8 sequence, DeviceDetectionState state, NuvraComm* current);
    void tryCurrentPort (NuvraComm* current);
    void parseCommandAck (const std::vector<juce::uint8>& payload, juce::uint8 sequence);
    void parseCommandGet (const juce::uint8* body, int length, juce::uint8 sequence);
    void parseSystemInfo (const juce::uint8* body, int length, juce::uint8 sequence);
    void finishGetSuccessfully();
    juce::String describeActiveSendEvent() const;

    /** The transport the connection-kind setting asks for becomes the requested one. */
    void setRequestedTransportFor (CommType type);

    /** Fails the active entry from "commsEventThread" if it is still the one
        with this id: for an entry that cannot write its message. */
    void failActiveEntryLater (const juce::Uuid& id, std::function<void()> report);
    juce::Uuid getActiveSendEventId();

    // The bulk engine's steps are send events: it queues them, writes their
    // messages and fails the active entry as the send queue's own code does.
    friend class BulkTransferEngine;

    /** Writes the completion token back on the message thread. A record of
        its own: announcing an unchanged value switches a record's setting for
        one write, and the link's threads write through commProperties. */
    CommProperties userCallbackWriter;

    /** The link's own copy of the firmware-update record's "firmwareUpdateStarted",
        kept on the message thread, for the recovery check on its thread. */
    struct FirmwareUpdateStartedCopy : public juce::ValueTree::Listener
    {
        ~FirmwareUpdateStartedCopy() override;
        void watch (const juce::ValueTree& firmwareUpdateTree);
        void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

        juce::ValueTree tree;
        std::atomic<bool> started { false };
    };

    /** Hands every tree write of the link's threads to the message thread. */
    void postTreeWrite (std::function<void()> write);

    std::shared_ptr<CommsEventQueue> commsEvents = std::make_shared<CommsEventQueue>();
    std::atomic<bool> threadsStopped { false };
    FirmwareUpdateStartedCopy firmwareUpdateStarted;

    // Last: its queued writes use the records above and are dropped with it.
    MessageThreadPoster treeWriter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Comm)
};
