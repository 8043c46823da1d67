#pragma once

#include "device/link/BulkTransferOperation.h"
#include "device/link/SendQueueAction.h"
#include "device/link/WatchdogTimer.h"
#include "foundation/RecursivePriorityMutex.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

class Comm;

/** The bulk transfers of one link: blocks pushed in chunks and pulled back
    in pieces. Only the front operation of its queue is in progress. Each
    step is a send event of the link's send queue whose completion queues the
    next step at the front, so a transfer runs to its end without commands
    queued at the back in between; the status steps poll the instrument
    under a watchdog.

    The engine's lock guards the queue and the received blocks; a step holds
    it while it queues its follow-up, so that a link reset, which clears both
    queues under it, never leaves a follow-up behind that a later transfer
    would take for its own. A pull's callbacks run on "commsEventThread" with
    no lock of the link held. */
class BulkTransferEngine
{
public:
    using Blocks = BulkTransferOperation::Blocks;

    explicit BulkTransferEngine (Comm& link);
    ~BulkTransferEngine();

    /** Queues a transfer behind those already queued, and its first chunk event
        at the back of the send queue. */
    void start (const BulkTransferOperation& operation, std::function<void()> chunkCallback,
                std::function<void()> errorCallback, const juce::String& name);

    /** The operations queued (the front one in progress), and a finished
        pull whose callbacks have not run yet. */
    int getQueueSize();

    /** Drops every operation and the received data and stops the watchdog;
        alsoUnderLock runs while the engine's lock is held (the link clears
        its send queue there, so that no step of a dropped transfer stays). */
    void clear (const std::function<void()>& alsoUnderLock = nullptr);

    /** Appends the bytes of a data reply to the newest received block. */
    void appendReceived (const juce::uint8* bytes, size_t count);

    /** Calls function with the blocks received so far, under the lock. */
    template <typename Function>
    auto withReceivedBlocks (Function&& function)
    {
        const std::lock_guard<RecursivePriorityMutex> guard (lock);
        return function (receivedBlocks);
    }

    /** The save parameter of the front operation (noSaveParameter when none). */
    juce::uint16 getFrontSaveParameter();

    // Written by the command layer's reply decoding on "commsEventThread",
    // before the GET's completion runs on the same thread.
    std::atomic<juce::uint8> rxStatus { 0 }, txStatus { 0 }, saveStatusFlag { 0 };
    std::atomic<bool> endOfTxData { false };

    /** The status steps' time-out; the command layer's synth reload borrows it. */
    WatchdogTimer watchdog;

private:
    using Lock = std::lock_guard<RecursivePriorityMutex>;

    /** One step after the chunks: its message, and what its answer leads to. */
    struct Step
    {
        juce::String name;
        juce::uint8 messageType = 0;
        std::function<std::vector<juce::uint8>()> body; // made as the step performs
        bool watched = false;                           // the watchdog runs while its answer is awaited
        std::function<void()> onAnswer;                 // under the lock, while an operation is in progress
        juce::String failureText;                       // when its command fails
    };

    /** A status step: the instrument is asked again while it reports busy,
        until the watchdog fires. */
    struct StatusPoll
    {
        juce::String name;
        juce::String failureText; // when its command fails
        std::atomic<juce::uint8> BulkTransferEngine::*status;
        bool busyMeansZero; // busy is 0 (the save status), else anything but failed and done
        void (BulkTransferEngine::*onSettled) (juce::uint8 status);
    };

    static const StatusPoll receiveStatus, transmitStatus, saveStatus;

    void queueChunk (bool atFront, std::function<void()> chunkCallback, std::function<void()> errorCallback,
                     const juce::String& name);
    void sendNextChunk (const std::function<void()>& chunkCallback);
    void queueStep (Step step);
    void queueStatusPoll (const StatusPoll& poll);
    std::vector<juce::uint8> statusRequest (const StatusPoll& poll);

    void queueProcess();
    void queueSave();
    void queueDataRead();
    void receiveStatusSettled (juce::uint8 status);
    void transmitStatusSettled (juce::uint8 status);
    void saveStatusSettled (juce::uint8 status);
    void dataRead();

    /** The front operation's current block is done: the next one starts. */
    void startNextBlock (const juce::String& name);
    void removeFront();
    /** Stops the watchdog, reports the failure and drops the front operation. */
    void failFront (const juce::String& failureText);
    /** Drops the front operation and queues its onFailure. */
    void removeFailedFront();
    void sendMessage (juce::uint8 messageType, std::vector<juce::uint8> body);
    bool hasOperation();
    juce::String describeNewest (const juce::String& name);
    /** The name of a chunk event queued from calledFrom: the same for every
        chunk of a transfer, so it is built once per operation and caller. */
    juce::String chunkEventName (const juce::String& calledFrom);
    juce::String appendLengthPrefixedRequests (BulkTransferOperation& operation);
    juce::String checkPullBounds();
    void finishPulledBlock();

    Comm& link;
    RecursivePriorityMutex lock;
    std::deque<BulkTransferOperation> queue;
    Blocks receivedBlocks;
    std::size_t pulledBytesBeforeBlock = 0;                        // bytes of the earlier blocks of the front pull
    juce::uint64 nextSerial = 0;                                   // the serial of the next operation queued
    std::optional<juce::uint32> announcedPullBytes;                // the front pull's announced length, once known
    std::atomic<int> callbacksPending { 0 };                       // finished pulls whose callbacks are still queued
    juce::uint64 chunkNamesSerial = 0;                             // the newest operation the names below describe
    std::vector<std::pair<juce::String, juce::String>> chunkNames; // caller, chunk event name; under lock

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BulkTransferEngine)
};
