// The bulk-transfer engine of the connection base: blocks pushed in chunks
// and pulled back in pieces, each step a send event whose completion queues
// the next step at the front of the send queue.

#include "device/link/Comm.h"

#include "foundation/DebugLog.h"

#include <mutex>

namespace
{
// A message body starts with this group byte, followed by a two-byte parameter, high byte first.
// The constants below fit in the low byte, so their high byte is written as 0x00; the save
// parameter of an operation uses both.
constexpr juce::uint8 systemGroup = 1;
constexpr juce::uint8 chunkParameter = 0x04;
constexpr juce::uint8 processPushParameter = 0x05;
constexpr juce::uint8 rxStatusParameter = 0x0A;
constexpr juce::uint8 txDataParameter = 0x10;
constexpr juce::uint8 preparePullParameter = 0x11;
constexpr juce::uint8 txStatusParameter = 0x12;

// The receive status, the transmit status and the save status share these two values, so one pair
// of constants serves the three polls. They differ in how they treat other values: the first two
// keep polling, the save poll accepts just saveBusy as a reason to wait.
constexpr juce::uint8 opFailed = 1; // RX_OP_FAILED, TX_OP_FAILED, FLASH_SAVE_FAIL
constexpr juce::uint8 opDone = 2;   // block processed, data ready, saved
constexpr juce::uint8 saveBusy = 0;

// Limits a run of status polls, and separately the data reads of one pulled block.
constexpr int watchdogMs = 1000;

// Parts of a length-prefixed pull.
constexpr juce::uint32 lengthPrefixBytes = 4;
// Must fit in the two length bytes of a part request built by appendLengthPrefixedRequests.
constexpr juce::uint32 pullPartBytes = 502;

using Lock = std::lock_guard<RecursivePriorityMutex>;
} // namespace

//==============================================================================
void Comm::failFrontBulkOperation (const juce::String& failureText)
{
    // The watchdog is stopped here because removeFrontBulkOperation leaves it alone; still
    // running, it would count against the next transfer, as startBulkWatchdog does not restart a
    // running timer.
    bulkTransferWatchdogTimer.stopTimer();
    removeFrontBulkOperation();
    reportCriticalCommsError (failureText);
}

// Drops the front operation together with the pull state that belongs to it, so the next operation
// starts with no received blocks, a zero byte count and no announced length. Some callers already
// hold bulkLock, which works because the mutex is recursive. An empty queue is accepted.
void Comm::removeFrontBulkOperation()
{
    Lock lock (bulkLock);
    if (!bulkQueue.empty())
        bulkQueue.pop_front();
    receivedBlocks.clear();
    pulledBytesBeforeBlock = 0;
    announcedPullBytes.reset();
}

// Called before each status poll, but a running timer is left as it is. Repeated polls therefore
// share one period of watchdogMs; restarting it each time would let an instrument that stays busy
// be polled without end.
void Comm::startBulkWatchdog()
{
    if (!bulkTransferWatchdogTimer.isTimerRunning())
        bulkTransferWatchdogTimer.start (watchdogMs);
}

void Comm::sendBulkMessage (juce::uint8 messageType, std::vector<juce::uint8> body)
{
    if (deviceDetectionState.load() != DeviceDetectionState::connected)
    {
        // A step reached while no instrument is connected (a transfer queued
        // while disconnected) cannot go out. Its operation fails: left at the
        // front of the bulk queue, it would be paired with the next
        // transfer's steps and answers.
        DebugLog ("Comm", "sendBulkMessage - link not connected, the bulk transfer fails");
        juce::Uuid id;
        {
            // The id is copied under the lock and used after its release, so failActiveEntryLater
            // is called without activeSendEventLock held by this function.
            Lock lock (activeSendEventLock);
            id = activeSendEvent.id;
        }
        failActiveEntryLater (id, nullptr);
        return;
    }
    sendPayloadOfType (messageType, body, ResponseToMsgExpected::yes, OnlySendIfConnected::yes,
                       CommsVersionToUse::inUse);
}

// Front placement keeps a transfer together: its next step goes ahead of send events that are
// already waiting, including the first chunk of a later transfer, which would otherwise act on the
// wrong front operation.
void Comm::queueBulkStep (SendEvent::Action action, const juce::String& name)
{
    addToSendQueue (std::move (action), name, QueuePlacement::front, commsVersionInUse.load());
}

// The completion handlers ask this first, because the operation may have been dropped while their
// message was under way; they then end quietly. The lock is released on return, so the answer
// describes that moment and does not hold the operation in place.
bool Comm::hasBulkOperation()
{
    Lock lock (bulkLock);
    return !bulkQueue.empty();
}

int Comm::getBulkQueueSize()
{
    Lock lock (bulkLock);
    return (int)bulkQueue.size();
}

//==============================================================================
void Comm::initBulkTransfer (const BulkTransferOperation& operation, QueuePlacement,
                             std::function<void()> chunkCallback, std::function<void()> errorCallback,
                             const juce::String& name)
{
    {
        // The operation goes to the back of the bulk queue and its first chunk event to the back
        // of the send queue. The steps name no operation and work on the front one, so the two
        // queues must keep the same order. The serial lets finishPulledBlock recognise its own
        // operation after it has released the lock.
        Lock lock (bulkLock);
        bulkQueue.push_back (operation);
        bulkQueue.back().serial = ++nextBulkSerial;
    }
    queueBulkTransfer (QueuePlacement::back, std::move (chunkCallback), std::move (errorCallback),
                       "initBulkTransfer - " + name);
}

// Continues the operation at the front with its next block and adds nothing to the bulk queue. The
// caller must first advance blockIndex and clear blockOffset and blockComplete. Both callers here
// use front placement and pass no callbacks.
void Comm::initBulkTransfer (QueuePlacement placement, std::function<void()> chunkCallback,
                             std::function<void()> errorCallback, const juce::String& name)
{
    queueBulkTransfer (placement, std::move (chunkCallback), std::move (errorCallback),
                       "initBulkTransfer - " + name);
}

// Produces text for the name of a send event and has no effect on the transfer. It looks at the
// back of the queue, which is where the first initBulkTransfer has just put its operation.
juce::String Comm::describeNewestBulkTransfer (const juce::String& name)
{
    Lock lock (bulkLock);
    if (bulkQueue.empty())
        return "<WARNING - unknown bulk transfer type - called from " + name + ">";

    const auto& newest = bulkQueue.back();
    return juce::String (newest.isPull ? "Pulling" : "Pushing") + " " +
           BlobTypes::toString (newest.blobType) + " " + (newest.isPull ? "from" : "to") +
           " Lumo (called from " + name;
}

// One send event carries one chunk. On success the event queues another like itself until the
// block is complete, then hands over to queueProcessBulkTransfer. Pushes and pulls both start
// here: for a pull, the block sent is the request that says what to read.
void Comm::queueBulkTransfer (QueuePlacement placement, std::function<void()> chunkCallback,
                              std::function<void()> errorCallback, const juce::String& name)
{
    // The callbacks are captured by value because the event runs after this function has returned,
    // and because they are passed on to the event for the next chunk.
    auto chunkEvent = [this, chunkCallback, errorCallback] (SendQueueAction action)
    {
        switch (action)
        {
        case SendQueueAction::perform:
            sendNextBulkTransferBlock (chunkCallback);
            break;

        case SendQueueAction::done_success:
        {
            Lock lock (bulkLock);
            if (bulkQueue.empty())
                return;
            // sendNextBulkTransferBlock sets blockComplete when it builds the last chunk. It is
            // read here after that chunk has succeeded, so the process command follows the whole
            // block.
            if (bulkQueue.front().blockComplete)
                queueProcessBulkTransfer();
            else
                queueBulkTransfer (QueuePlacement::front, chunkCallback, errorCallback,
                                   "bulk xfer SendQueueAction::done_success handler");
            break;
        }

        case SendQueueAction::done_error:
            if (!hasBulkOperation())
                return;
            // Runs while the failed operation is still at the front of the bulk queue, with
            // bulkLock not held by this handler. The removal comes afterwards.
            if (errorCallback)
                errorCallback();
            removeFrontBulkOperation();
            reportCriticalCommsError ("queueBulkTransfer - done_error - command reported an error");
            break;
        }
    };

    addToSendQueue (std::move (chunkEvent), "queueBulkTransfer (" + describeNewestBulkTransfer (name) + ")",
                    placement, commsVersionInUse.load());
}

void Comm::sendNextBulkTransferBlock (const std::function<void()>& chunkCallback)
{
    // Runs before a chunk is built and before bulkLock is taken, so the callback may take its time
    // or use other locks.
    if (chunkCallback)
        chunkCallback();

    std::vector<juce::uint8> body;
    bool zeroBytes = false;
    bool haveOperation = false;
    {
        Lock lock (bulkLock);
        if (!bulkQueue.empty())
        {
            haveOperation = true;
            auto& op = bulkQueue.front();

            static const std::vector<juce::uint8> noBlock;
            const auto& block = op.blockIndex < op.blocks.size() ? op.blocks[op.blockIndex] : noBlock;

            // The header holds the group, the parameter and the chunk's offset in the block, high
            // byte first: offset 300 is 0x012C and goes out as 0x01, 0x2C.
            body = { systemGroup, 0x00, chunkParameter, (juce::uint8) (op.blockOffset >> 8),
                     (juce::uint8) (op.blockOffset & 0xff) };
            // The first chunk of a block also names the blob type, which makes its header seven
            // bytes long instead of five. Later blocks start at offset 0 again and so repeat the
            // type.
            if (op.blockOffset == 0)
            {
                body.push_back ((juce::uint8) (op.blobType >> 8));
                body.push_back ((juce::uint8) (op.blobType & 0xff));
            }

            const int left = juce::jmax (0, (int)block.size() - (int)op.blockOffset);
            // The header's size is passed along because the first chunk's header is two bytes
            // longer. The outer jmax turns a negative answer into zero, which keeps the iterator
            // range below valid.
            const int count = juce::jmax (0, getChunkByteCount ((int)body.size(), left));
            zeroBytes = count == 0;

            body.insert (body.end(), block.begin() + op.blockOffset, block.begin() + op.blockOffset + count);
            // The offset has 16 bits here and in the message, so a block may hold at most 65535
            // bytes.
            op.blockOffset = (juce::uint16) (op.blockOffset + count);
            // With a 1000-byte block and chunks of 400 bytes, the offset goes 0, 400, 800, 1000;
            // the third chunk sets the flag.
            op.blockComplete = op.blockOffset >= block.size();
        }
    }

    if (!haveOperation)
    {
        // Nothing to send: free the slot so that the queue moves on.
        resetActiveSendEvent();
        return;
    }

    // Reported after bulkLock is released. The message still goes out, holding just its header, so
    // the step gets its completion in the usual way.
    if (zeroBytes)
        reportCriticalCommsError ("ERROR - sendNextBulkTransferBlock has illegal number of bytes: " +
                                  juce::String (0));

    sendBulkMessage (setMessageType, std::move (body));
}

//==============================================================================
void Comm::queueProcessBulkTransfer()
{
    // Closes the block that the chunks have delivered. A push asks the instrument to process it
    // and then polls the receive status; a pull asks it to prepare the answer to the request and
    // then polls the transmit status.
    queueBulkStep (
        [this] (SendQueueAction action)
        {
            switch (action)
            {
            case SendQueueAction::perform:
            {
                bool isPull = false;
                {
                    // The direction is copied under the lock so that the message can be sent
                    // without holding it.
                    Lock lock (bulkLock);
                    isPull = !bulkQueue.empty() && bulkQueue.front().isPull;
                }
                sendBulkMessage (setMessageType,
                                 { systemGroup, 0x00, isPull ? preparePullParameter : processPushParameter });
                break;
            }
            case SendQueueAction::done_success:
            {
                Lock lock (bulkLock);
                if (bulkQueue.empty())
                    return;
                if (bulkQueue.front().isPull)
                    queueGetTxStatus();
                else
                    queueGetRxStatus();
                break;
            }
            case SendQueueAction::done_error:
                if (!hasBulkOperation())
                    return;
                removeFrontBulkOperation();
                reportCriticalCommsError ("queueProcessBulkTransfer -> SendQueueAction::done_error");
                break;
            }
        },
        "queueProcessBulkTransfer");
}

// Polls until the instrument has dealt with the pushed block, then takes one of three ways: on to
// the next block, on to the save command, or the end of the transfer.
void Comm::queueGetRxStatus()
{
    queueBulkStep (
        [this] (SendQueueAction action)
        {
            switch (action)
            {
            case SendQueueAction::perform:
                // Started before the GET goes out, so its answer always finds it running.
                startBulkWatchdog();
                sendBulkMessage (getMessageType, { systemGroup, 0x00, rxStatusParameter });
                break;

            case SendQueueAction::done_success:
            {
                if (!hasBulkOperation())
                    return;
                const auto status = rxStatus.load();
                if (status == opFailed)
                {
                    failFrontBulkOperation ("queueGetRxStatus -> rxStatus == RX_OP_FAILED");
                }
                else if (status == opDone)
                {
                    // Held while the reference to the front operation is in use. The functions
                    // called below lock again, which the recursive mutex permits.
                    Lock lock (bulkLock);
                    // Stopping here gives the status polls of the next block, or of the save, a
                    // full period of their own.
                    bulkTransferWatchdogTimer.stopTimer();
                    auto& op = bulkQueue.front();
                    // Adding one to the index, rather than subtracting one from the size, keeps
                    // the test right for an empty list. With three blocks, indices 0 and 1 lead to
                    // another block and index 2 goes on to the save decision.
                    if ((std::size_t) op.blockIndex + 1 < op.blocks.size())
                    {
                        ++op.blockIndex;
                        op.blockOffset = 0;
                        op.blockComplete = false;
                        initBulkTransfer (QueuePlacement::front, nullptr, nullptr, "queueGetRxStatus");
                    }
                    else if (op.saveParameter == BulkTransferOperation::noSaveParameter)
                    {
                        removeFrontBulkOperation();
                    }
                    else
                    {
                        // The operation stays at the front, since the save steps read their
                        // parameter from it.
                        queueBulkProcessSaveCommand();
                    }
                }
                else if (!bulkTransferWatchdogTimer.hasTimedOut.load())
                {
                    // A status that is neither done nor failed counts as still working, so the
                    // same question is asked again until the watchdog runs out.
                    queueGetRxStatus();
                }
                else
                {
                    removeFrontBulkOperation();
                    reportCriticalCommsError ("queueGetRxStatus -> bulkTransferWatchdogTimer.hasTimedOut ()");
                }
                break;
            }

            case SendQueueAction::done_error:
                if (!hasBulkOperation())
                    return;
                failFrontBulkOperation ("queueGetRxStatus -> SendQueueAction::done_error");
                break;
            }
        },
        "queueGetRxStatus");
}

juce::uint16 Comm::getFrontSaveParameter()
{
    Lock lock (bulkLock);
    return bulkQueue.empty() ? BulkTransferOperation::noSaveParameter : bulkQueue.front().saveParameter;
}

// Runs once, after the last block of a push whose operation names a save parameter. It sets that
// parameter, and queueGetSaveStatusFlag then reads the same parameter back to follow the save.
void Comm::queueBulkProcessSaveCommand()
{
    queueBulkStep (
        [this] (SendQueueAction action)
        {
            switch (action)
            {
            case SendQueueAction::perform:
            {
                const auto parameter = getFrontSaveParameter();
                sendBulkMessage (setMessageType, { systemGroup, (juce::uint8) (parameter >> 8),
                                                   (juce::uint8) (parameter & 0xff), 0x00 });
                break;
            }
            case SendQueueAction::done_success:
                if (hasBulkOperation())
                    queueGetSaveStatusFlag();
                break;

            case SendQueueAction::done_error:
                if (!hasBulkOperation())
                    return;
                removeFrontBulkOperation();
                reportCriticalCommsError ("queueBulkProcessSaveCommand -> SendQueueAction::done_error");
                break;
            }
        },
        "queueBulkProcessSaveCommand");
}

void Comm::queueGetSaveStatusFlag()
{
    queueBulkStep (
        [this] (SendQueueAction action)
        {
            switch (action)
            {
            case SendQueueAction::perform:
            {
                const auto parameter = getFrontSaveParameter();
                // The first save poll starts the timer, because queueGetRxStatus stopped it when
                // the last block was done.
                startBulkWatchdog();
                sendBulkMessage (getMessageType, { systemGroup, (juce::uint8) (parameter >> 8),
                                                   (juce::uint8) (parameter & 0xff) });
                break;
            }
            case SendQueueAction::done_success:
            {
                if (!hasBulkOperation())
                    return;
                const auto status = saveStatusFlag.load();
                // Here waiting has a value of its own, so the watchdog matters in this branch
                // alone; done, failed and unknown values end the transfer at once.
                if (status == saveBusy)
                {
                    if (!bulkTransferWatchdogTimer.hasTimedOut.load())
                    {
                        queueGetSaveStatusFlag();
                    }
                    else
                    {
                        removeFrontBulkOperation();
                        reportCriticalCommsError (
                            "queueGetSaveStatusFlag -> bulkTransferWatchdogTimer.hasTimedOut ()");
                    }
                }
                else if (status == opDone)
                {
                    bulkTransferWatchdogTimer.stopTimer();
                    removeFrontBulkOperation();
                }
                else if (status == opFailed)
                {
                    failFrontBulkOperation ("queueGetSavStatusFlag -> saveStatusFlag == FLASH_SAVE_FAIL");
                }
                else
                {
                    failFrontBulkOperation ("queueGetSaveStatusFlag -> unknown saveStatusFlag result" +
                                              juce::String ((int)status));
                }
                break;
            }
            case SendQueueAction::done_error:
                if (!hasBulkOperation())
                    return;
                failFrontBulkOperation ("queueGetSaveStatusFlag -> SendQueueAction::done_error");
                break;
            }
        },
        "queueGetSaveStatusFlag");
}

//==============================================================================
void Comm::queueGetTxStatus()
{
    // Polls until the instrument has the answer to the current request ready, then reads it piece
    // by piece with queueGetTxBulkTransferData. This happens once per request block.
    queueBulkStep (
        [this] (SendQueueAction action)
        {
            switch (action)
            {
            case SendQueueAction::perform:
                startBulkWatchdog();
                sendBulkMessage (getMessageType, { systemGroup, 0x00, txStatusParameter });
                break;

            case SendQueueAction::done_success:
            {
                if (!hasBulkOperation())
                    return;
                const auto status = txStatus.load();
                if (status == opDone)
                {
                    // Cleared before the first read is queued; left over from the previous block,
                    // it would end this one before its data came.
                    endOfTxData = false;
                    {
                        Lock lock (bulkLock);
                        // Opens an empty buffer for this block. The later steps treat the back of
                        // receivedBlocks as the block being read.
                        receivedBlocks.emplace_back();
                    }
                    // The data reads of this block get the watchdog's time
                    // from now, however long the status polls took.
                    bulkTransferWatchdogTimer.start (watchdogMs);
                    queueGetTxBulkTransferData();
                }
                else if (status == opFailed)
                {
                    bulkTransferWatchdogTimer.stopTimer();
                    // A tolerated failure ends the pull just the same and leaves out the error
                    // report. Neither way calls onComplete, so a caller cannot take a failed pull
                    // for an empty result.
                    bool tolerated = false;
                    {
                        Lock lock (bulkLock);
                        tolerated = bulkQueue.front().tolerateTxFailure;
                    }
                    if (!tolerated)
                        reportCriticalCommsError ("queueGetTxStatus -> txStatus == TX_OP_FAILED");
                    removeFrontBulkOperation();
                }
                else if (!bulkTransferWatchdogTimer.hasTimedOut.load())
                {
                    queueGetTxStatus();
                }
                else
                {
                    removeFrontBulkOperation();
                    reportCriticalCommsError ("queueGetTxStatus -> bulkTransferWatchdogTimer.hasTimedOut ()");
                }
                break;
            }

            case SendQueueAction::done_error:
                if (!hasBulkOperation())
                    return;
                failFrontBulkOperation ("getTxStatus -> SendQueueAction::done_error");
                break;
            }
        },
        "queueGetTxStatus");
}

// Repeats the same read until endOfTxData is set, testing the size and time bounds after each
// piece that does not end the block.
void Comm::queueGetTxBulkTransferData()
{
    queueBulkStep (
        [this] (SendQueueAction action)
        {
            switch (action)
            {
            case SendQueueAction::perform:
                sendBulkMessage (getMessageType, { systemGroup, 0x00, txDataParameter });
                break;

            case SendQueueAction::done_success:
            {
                if (!hasBulkOperation())
                    return;
                // Tested before the bounds, so a block whose end has arrived is accepted even if
                // the watchdog ran out during that last read.
                if (endOfTxData.load())
                {
                    finishPulledBlock();
                    break;
                }
                // An instrument that never sends the empty reply must not
                // keep the link busy, nor the received data growing, for ever.
                const auto failure = checkPullBounds();
                if (failure.isEmpty())
                    queueGetTxBulkTransferData();
                else
                    failFrontBulkOperation (failure);
                break;
            }

            case SendQueueAction::done_error:
                if (!hasBulkOperation())
                    return;
                removeFrontBulkOperation();
                reportCriticalCommsError ("queueGetTxBulkTransferData -> SendQueueAction::done_error");
                break;
            }
        },
        "queueGetTxBulkTransferData");
}

// Reads the total length from the first answer and appends one request block per part to the
// running operation, so the normal block loop fetches the rest. The caller must hold bulkLock and
// make sure that receivedBlocks is not empty. An empty string means success.
juce::String Comm::appendLengthPrefixedRequests (BulkTransferOperation& op)
{
    auto& first = receivedBlocks.back();
    if (first.size() < lengthPrefixBytes)
        return "queueGetTxBulkTransferData -> length prefix missing: " + juce::String ((int)first.size()) +
               " bytes received";

    // The length is little-endian: E8 03 00 00 gives 232 + 3 * 256 = 1000. The casts come before
    // the shifts because a byte is promoted to a signed int, where a shift by 24 could reach the
    // sign bit.
    const juce::uint32 total = (juce::uint32)first[0] | ((juce::uint32)first[1] << 8) |
                               ((juce::uint32)first[2] << 16) | ((juce::uint32)first[3] << 24);

    // Every part is one request block: an absurd length must not queue
    // millions of requests. The largest file the instrument holds may come
    // when its blocks are handed away as they arrive; a pull that keeps them
    // all gets a ceiling that memory can take.
    const auto limit = op.onBlock ? maxLengthPrefixedPullBytes : maxHeldPullBytes;
    if (total > limit)
        return "queueGetTxBulkTransferData -> announced length " + juce::String ((juce::int64)total) +
               " exceeds the limit of " + juce::String ((juce::int64)limit) + " bytes";

    // The prefix is no part of the content: removed here, it is neither handed to the callbacks
    // nor counted against the announced length.
    first.erase (first.begin(), first.begin() + lengthPrefixBytes);
    announcedPullBytes = total;

    // For a total of 1000 this appends two parts, 502 bytes at offset 0 and 498 at offset 502. The
    // second is written as F2 01 00 00 F6 01 00 00, both numbers low byte first. A total of zero
    // appends nothing.
    for (juce::uint32 offset = 0; offset < total; offset += pullPartBytes)
    {
        const auto part = juce::jmin (pullPartBytes, total - offset);
        op.blocks.push_back ({ (juce::uint8) (part & 0xff), (juce::uint8) (part >> 8), 0x00, 0x00,
                               (juce::uint8) (offset & 0xff), (juce::uint8) ((offset >> 8) & 0xff),
                               (juce::uint8) ((offset >> 16) & 0xff), (juce::uint8) (offset >> 24) });
    }
    return {};
}

// Returns an empty string while the pull may go on, otherwise the text of the failure. It changes
// nothing; the caller ends the transfer.
juce::String Comm::checkPullBounds()
{
    // The answer to each block may start with the block's own 8-byte header
    // (file data and listings do): the announced length counts only content.
    constexpr std::size_t answerHeaderBytes = 8;
    std::size_t received = 0, allowance = 0;
    std::optional<juce::uint32> announced;
    {
        Lock lock (bulkLock);
        // Finished blocks are counted in pulledBytesBeforeBlock because onBlock may have taken
        // their data away; the block being read is added from its buffer.
        received = pulledBytesBeforeBlock + (receivedBlocks.empty() ? 0 : receivedBlocks.back().size());
        announced = announcedPullBytes;
        if (!bulkQueue.empty())
            allowance = answerHeaderBytes * bulkQueue.front().blocks.size();
    }

    // For an announced 1000 bytes there are three blocks, the first request and two parts, so the
    // allowance is 24 and the pull fails from 1025 bytes on.
    if (announced.has_value() && received > *announced + allowance)
        return "queueGetTxBulkTransferData -> received " + juce::String ((juce::int64)received) +
               " bytes, more than the announced " + juce::String ((juce::int64)*announced);

    // Also covers the first answer of a length-prefixed pull, whose length is not known until that
    // block is finished.
    if (!announced.has_value() && received > (std::size_t)maxPullBytes)
        return "queueGetTxBulkTransferData -> received " + juce::String ((juce::int64)received) +
               " bytes, more than the limit of " + juce::String ((juce::int64)maxPullBytes);

    // The watchdog bounds each block's data reads, before the length is
    // announced and after: it starts again for every block, so a long pull
    // that keeps moving lives and one that stalls ends.
    if (bulkTransferWatchdogTimer.hasTimedOut.load())
        return "queueGetTxBulkTransferData -> bulkTransferWatchdogTimer.hasTimedOut ()";

    return {};
}

// Works in three stages: under the lock it settles the block and copies out what the callbacks
// need, then it runs the callbacks unlocked, then it locks again to move on to the next request.
// An unfinished operation stays in the queue throughout.
void Comm::finishPulledBlock()
{
    juce::String failure;
    bool finished = false;
    juce::uint64 serial = 0;
    std::vector<juce::uint8> arrived;
    BulkTransferOperation::Blocks blocks;
    std::function<void (const std::vector<juce::uint8>&)> onBlock;
    std::function<void (BulkTransferOperation::Blocks)> onComplete;
    std::function<void (juce::uint32)> onLengthAnnounced;
    juce::uint32 announced = 0;
    {
        Lock lock (bulkLock);
        if (bulkQueue.empty())
            return;

        auto& op = bulkQueue.front();
        serial = op.serial;

        // Only the answer to the first request carries the prefix. This must come before the test
        // for the last block below, because it is what adds the further requests.
        if (op.lengthPrefixed && op.blockIndex == 0 && !receivedBlocks.empty())
        {
            failure = appendLengthPrefixedRequests (op);
            if (failure.isEmpty() && announcedPullBytes.has_value())
            {
                onLengthAnnounced = op.onLengthAnnounced;
                announced = *announcedPullBytes;
            }
        }

        // The pull is over, or this block's data reads are: the next block's
        // status polls get the watchdog's whole time, and it must not run on
        // into the next transfer.
        bulkTransferWatchdogTimer.stopTimer();

        if (failure.isNotEmpty())
        {
            removeFrontBulkOperation();
        }
        else
        {
            if (!receivedBlocks.empty())
                pulledBytesBeforeBlock += receivedBlocks.back().size();
            // isFinished is asked under bulkLock and before onBlock has been given the block that
            // just arrived, so its answer must not depend on that delivery.
            finished = (op.isFinished && op.isFinished()) || !((std::size_t) op.blockIndex + 1 < op.blocks.size());

            // A pull that takes its blocks one by one keeps none of them.
            if (op.onBlock && !receivedBlocks.empty())
            {
                onBlock = op.onBlock;
                // Moved out after its size was added to the count above, since the move leaves
                // nothing to measure. With onBlock set, onComplete then receives an empty list.
                arrived = std::move (receivedBlocks.back());
                receivedBlocks.pop_back();
            }
            if (finished)
            {
                // The callback and the blocks are taken out first, because the removal destroys
                // the operation and clears receivedBlocks.
                onComplete = op.onComplete;
                blocks = std::move (receivedBlocks);
                removeFrontBulkOperation();
            }
        }
    }

    if (failure.isNotEmpty())
    {
        reportCriticalCommsError (failure);
        return;
    }

    // The callbacks run with no lock held: they write files and post tree writes.
    if (onLengthAnnounced)
        onLengthAnnounced (announced);
    // The order is fixed: the announced length, then the block, then completion, so a receiver
    // knows the size before its first data and has the last data before it is told of the end.
    if (onBlock)
        onBlock (arrived);
    if (finished)
    {
        if (onComplete)
            onComplete (std::move (blocks));
        return;
    }

    // The queue was unlocked during the callbacks, so another operation may be at the front by
    // now. Comparing serials keeps this function from advancing a transfer that is not its own.
    Lock lock (bulkLock);
    // The link may have dropped the operation meanwhile.
    if (bulkQueue.empty() || bulkQueue.front().serial != serial)
        return;
    auto& op = bulkQueue.front();
    ++op.blockIndex;
    op.blockOffset = 0;
    op.blockComplete = false;
    initBulkTransfer (QueuePlacement::front, nullptr, nullptr, "queueGetTxBulkTransferData");
}

//==============================================================================
bool Comm::checkCrcAndCopy (const BulkTransferOperation::Blocks& blocks, int crcStartIndex, int dataOffset,
                            juce::MemoryOutputStream& output,
                            const std::function<void (const std::vector<juce::uint8>&)>& perBlock)
{
    // A block shorter than its header holds none of the data: the whole
    // transfer is refused before anything is copied.
    const auto needed = (size_t)juce::jmax (0, crcStartIndex, dataOffset);
    // With crcStartIndex 4 and dataOffset 8, a block needs 8 bytes: one of 7 refuses the transfer,
    // one of exactly 8 passes and adds nothing. crcStartIndex serves this length test alone.
    for (const auto& block : blocks)
        if (block.size() < needed)
            return false;

    for (const auto& block : blocks)
    {
        // Sees the whole block, header included, before its data is written. It returns nothing,
        // so it cannot stop the copy.
        if (perBlock)
            perBlock (block);
        const auto start = (size_t)juce::jmax (0, dataOffset);
        output.write (block.data() + start, block.size() - start);
    }
    // Reached for an empty list too, with nothing written.
    return true;
}
