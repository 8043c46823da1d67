#include "device/link/BulkTransferEngine.h"

#include "device/link/Comm.h"
#include "foundation/DebugLog.h"

#include <memory>

namespace
{
constexpr juce::uint8 systemGroup = 1;
constexpr juce::uint8 chunkParameter = 0x04;
constexpr juce::uint8 processPushParameter = 0x05;
constexpr juce::uint8 rxStatusParameter = 0x0A;
constexpr juce::uint8 txDataParameter = 0x10;
constexpr juce::uint8 preparePullParameter = 0x11;
constexpr juce::uint8 txStatusParameter = 0x12;

constexpr juce::uint8 opFailed = 1; // RX_OP_FAILED, TX_OP_FAILED, FLASH_SAVE_FAIL
constexpr juce::uint8 opDone = 2;   // block processed, data ready, saved
constexpr juce::uint8 saveBusy = 0;

constexpr int watchdogMs = 1000;

// Parts of a length-prefixed pull.
constexpr juce::uint32 lengthPrefixBytes = 4;
constexpr juce::uint32 pullPartBytes = 502;
} // namespace

// Their texts are made once: a status step is queued again for every answer
// that reports the instrument busy.
const BulkTransferEngine::StatusPoll BulkTransferEngine::receiveStatus {
    "queueGetRxStatus", "queueGetRxStatus -> SendQueueAction::done_error", &BulkTransferEngine::rxStatus, false,
    &BulkTransferEngine::receiveStatusSettled
};
const BulkTransferEngine::StatusPoll BulkTransferEngine::transmitStatus { "queueGetTxStatus",
                                                                          "getTxStatus -> SendQueueAction::done_error",
                                                                          &BulkTransferEngine::txStatus, false,
                                                                          &BulkTransferEngine::transmitStatusSettled };
const BulkTransferEngine::StatusPoll BulkTransferEngine::saveStatus {
    "queueGetSaveStatusFlag", "queueGetSaveStatusFlag -> SendQueueAction::done_error",
    &BulkTransferEngine::saveStatusFlag, true, &BulkTransferEngine::saveStatusSettled
};

BulkTransferEngine::BulkTransferEngine (Comm& owner) : link (owner) {}

BulkTransferEngine::~BulkTransferEngine() = default;

//==============================================================================
void BulkTransferEngine::start (const BulkTransferOperation& operation, std::function<void()> chunkCallback,
                                std::function<void()> errorCallback, const juce::String& name)
{
    {
        Lock guard (lock);
        queue.push_back (operation);
        queue.back().serial = ++nextSerial;
    }
    queueChunk (false, std::move (chunkCallback), std::move (errorCallback), "initBulkTransfer - " + name);
}

int BulkTransferEngine::getQueueSize()
{
    Lock guard (lock);
    return (int) queue.size() + callbacksPending.load();
}

void BulkTransferEngine::clear (const std::function<void()>& alsoUnderLock)
{
    {
        Lock guard (lock);
        queue.clear();
        receivedBlocks.clear();
        pulledBytesBeforeBlock = 0;
        announcedPullBytes.reset();
        if (alsoUnderLock)
            alsoUnderLock();
    }
    watchdog.stopTimer();
}

void BulkTransferEngine::appendReceived (const juce::uint8* bytes, size_t count)
{
    Lock guard (lock);
    if (! receivedBlocks.empty())
        receivedBlocks.back().insert (receivedBlocks.back().end(), bytes, bytes + count);
}

juce::uint16 BulkTransferEngine::getFrontSaveParameter()
{
    Lock guard (lock);
    return queue.empty() ? BulkTransferOperation::noSaveParameter : queue.front().saveParameter;
}

//==============================================================================
void BulkTransferEngine::removeFront()
{
    Lock guard (lock);
    if (! queue.empty())
        queue.pop_front();
    receivedBlocks.clear();
    pulledBytesBeforeBlock = 0;
    announcedPullBytes.reset();
}

void BulkTransferEngine::failFront (const juce::String& failureText)
{
    watchdog.stopTimer();
    link.reportCriticalCommsError (failureText);
    removeFailedFront();
}

void BulkTransferEngine::removeFailedFront()
{
    std::function<void()> onFailure;
    {
        Lock guard (lock);
        if (! queue.empty())
            onFailure = queue.front().onFailure;
    }
    removeFront();
    if (onFailure)
        link.queueCommsEvent (std::move (onFailure));
}

bool BulkTransferEngine::hasOperation()
{
    Lock guard (lock);
    return ! queue.empty();
}

void BulkTransferEngine::sendMessage (juce::uint8 messageType, std::vector<juce::uint8> body)
{
    if (link.getDeviceDetectionState() != DeviceDetectionState::connected)
    {
        // A step reached while no instrument is connected (a transfer queued
        // while disconnected) cannot go out. Its operation fails: left at the
        // front of the queue, it would be paired with the next transfer's
        // steps and answers.
        DebugLog ("Comm", "sendBulkMessage - link not connected, the bulk transfer fails");
        link.failActiveEntryLater (link.getActiveSendEventId(), nullptr);
        return;
    }
    link.sendPayloadOfType (messageType, body, Comm::ResponseToMsgExpected::yes, Comm::OnlySendIfConnected::yes,
                            Comm::CommsVersionToUse::inUse);
}

juce::String BulkTransferEngine::describeNewest (const juce::String& name)
{
    Lock guard (lock);
    if (queue.empty())
        return "<WARNING - unknown bulk transfer type - called from " + name + ">";

    const auto& newest = queue.back();
    return juce::String (newest.isPull ? "Pulling" : "Pushing") + " " + BlobTypes::toString (newest.blobType) + " " +
           (newest.isPull ? "from" : "to") + " Lumo (called from " + name;
}

juce::String BulkTransferEngine::chunkEventName (const juce::String& calledFrom)
{
    Lock guard (lock);
    const auto newest = queue.empty() ? 0 : queue.back().serial;
    if (newest != chunkNamesSerial)
    {
        chunkNamesSerial = newest;
        chunkNames.clear();
    }
    for (const auto& [caller, eventName] : chunkNames)
        if (caller == calledFrom)
            return eventName;

    if (chunkNames.size() >= 8) // a handful of callers name chunks; more would be a fault, not a reason to grow
        chunkNames.clear();
    chunkNames.emplace_back (calledFrom, "queueBulkTransfer (" + describeNewest (calledFrom) + ")");
    return chunkNames.back().second;
}

//==============================================================================
// Chunks

void BulkTransferEngine::queueChunk (bool atFront, std::function<void()> chunkCallback,
                                     std::function<void()> errorCallback, const juce::String& name)
{
    auto chunkEvent = [this, chunkCallback, errorCallback] (SendQueueAction action)
    {
        switch (action)
        {
            case SendQueueAction::perform:
                sendNextChunk (chunkCallback);
                break;

            case SendQueueAction::done_success:
            {
                Lock guard (lock);
                if (queue.empty())
                    return;
                if (queue.front().blockComplete)
                    queueProcess();
                else
                {
                    static const juce::String calledFrom ("bulk xfer SendQueueAction::done_success handler");
                    queueChunk (true, chunkCallback, errorCallback, calledFrom);
                }
                break;
            }

            case SendQueueAction::done_error:
                if (! hasOperation())
                    return;
                if (errorCallback)
                    errorCallback();
                failFront ("queueBulkTransfer - done_error - command reported an error");
                break;
        }
    };

    link.addToSendQueue (std::move (chunkEvent), chunkEventName (name),
                         atFront ? Comm::QueuePlacement::front : Comm::QueuePlacement::back,
                         link.getCommsVersionInUse());
}

void BulkTransferEngine::sendNextChunk (const std::function<void()>& chunkCallback)
{
    if (chunkCallback)
        chunkCallback();

    std::vector<juce::uint8> body;
    bool zeroBytes = false;
    bool haveOperation = false;
    {
        Lock guard (lock);
        if (! queue.empty())
        {
            haveOperation = true;
            auto& op = queue.front();

            static const std::vector<juce::uint8> noBlock;
            const auto& block = op.blockIndex < op.blocks.size() ? op.blocks[op.blockIndex] : noBlock;

            const int headerLength = op.blockOffset == 0 ? 7 : 5;
            const int left = juce::jmax (0, (int) block.size() - (int) op.blockOffset);
            const int count = juce::jmax (0, link.getChunkByteCount (headerLength, left));
            zeroBytes = count == 0;

            // Reserved at its full size: grown while it is filled, a chunk's
            // buffer would be allocated and copied three times per message.
            body.reserve ((size_t) (headerLength + count));
            body.insert (body.end(), { systemGroup, 0x00, chunkParameter, (juce::uint8) (op.blockOffset >> 8),
                                       (juce::uint8) (op.blockOffset & 0xff) });
            if (op.blockOffset == 0)
            {
                body.push_back ((juce::uint8) (op.blobType >> 8));
                body.push_back ((juce::uint8) (op.blobType & 0xff));
            }
            jassert ((int) body.size() == headerLength);

            body.insert (body.end(), block.begin() + op.blockOffset, block.begin() + op.blockOffset + count);
            op.blockOffset = (juce::uint16) (op.blockOffset + count);
            op.blockComplete = op.blockOffset >= block.size();
        }
    }

    if (! haveOperation)
    {
        // Nothing to send: free the slot so that the queue moves on.
        link.resetActiveSendEvent();
        return;
    }

    if (zeroBytes)
        link.reportCriticalCommsError ("ERROR - sendNextBulkTransferBlock has illegal number of bytes: " +
                                       juce::String (0));

    sendMessage (Comm::setMessageType, std::move (body));
}

void BulkTransferEngine::startNextBlock (const juce::String& name)
{
    auto& op = queue.front();
    ++op.blockIndex;
    op.blockOffset = 0;
    op.blockComplete = false;
    queueChunk (true, nullptr, nullptr, "initBulkTransfer - " + name);
}

//==============================================================================
// The steps after the chunks

void BulkTransferEngine::queueStep (Step stepToQueue)
{
    // Shared: the send queue copies its entries as it hands them on.
    const auto step = std::make_shared<const Step> (std::move (stepToQueue));
    auto action = [this, step] (SendQueueAction what)
    {
        switch (what)
        {
            case SendQueueAction::perform:
                // Started before the GET goes out, so its answer always finds it running.
                if (step->watched && ! watchdog.isTimerRunning())
                    watchdog.start (watchdogMs);
                sendMessage (step->messageType, step->body());
                break;

            case SendQueueAction::done_success:
            {
                Lock guard (lock);
                if (! queue.empty())
                    step->onAnswer();
                break;
            }

            case SendQueueAction::done_error:
                if (hasOperation())
                    failFront (step->failureText);
                break;
        }
    };
    link.addToSendQueue (std::move (action), step->name, Comm::QueuePlacement::front, link.getCommsVersionInUse());
}

void BulkTransferEngine::queueProcess()
{
    queueStep ({ "queueProcessBulkTransfer", Comm::setMessageType,
                 [this]() -> std::vector<juce::uint8>
                 {
                     Lock guard (lock);
                     const bool isPull = ! queue.empty() && queue.front().isPull;
                     return { systemGroup, 0x00, isPull ? preparePullParameter : processPushParameter };
                 },
                 false, [this] { queueStatusPoll (queue.front().isPull ? transmitStatus : receiveStatus); },
                 "queueProcessBulkTransfer -> SendQueueAction::done_error" });
}

void BulkTransferEngine::queueSave()
{
    queueStep ({ "queueBulkProcessSaveCommand", Comm::setMessageType,
                 [this]() -> std::vector<juce::uint8>
                 {
                     const auto parameter = getFrontSaveParameter();
                     return { systemGroup, (juce::uint8) (parameter >> 8), (juce::uint8) (parameter & 0xff), 0x00 };
                 },
                 false, [this] { queueStatusPoll (saveStatus); },
                 "queueBulkProcessSaveCommand -> SendQueueAction::done_error" });
}

std::vector<juce::uint8> BulkTransferEngine::statusRequest (const StatusPoll& poll)
{
    if (&poll == &saveStatus)
    {
        const auto parameter = getFrontSaveParameter();
        return { systemGroup, (juce::uint8) (parameter >> 8), (juce::uint8) (parameter & 0xff) };
    }
    return { systemGroup, 0x00, &poll == &receiveStatus ? rxStatusParameter : txStatusParameter };
}

void BulkTransferEngine::queueStatusPoll (const StatusPoll& poll)
{
    queueStep ({ poll.name, Comm::getMessageType, [this, &poll] { return statusRequest (poll); }, true,
                 [this, &poll]
                 {
                     const auto status = (this->*poll.status).load();
                     const bool busy = poll.busyMeansZero ? status == saveBusy : status != opFailed && status != opDone;
                     if (! busy)
                         (this->*poll.onSettled) (status);
                     else if (! watchdog.hasTimedOut.load())
                         queueStatusPoll (poll);
                     else
                         failFront (poll.name + " -> bulkTransferWatchdogTimer.hasTimedOut ()");
                 },
                 poll.failureText });
}

void BulkTransferEngine::receiveStatusSettled (juce::uint8 status)
{
    if (status == opFailed)
    {
        failFront ("queueGetRxStatus -> rxStatus == RX_OP_FAILED");
        return;
    }

    watchdog.stopTimer();
    const auto& op = queue.front();
    if ((std::size_t) op.blockIndex + 1 < op.blocks.size())
        startNextBlock ("queueGetRxStatus");
    else if (op.saveParameter == BulkTransferOperation::noSaveParameter)
        removeFront();
    else
        queueSave();
}

void BulkTransferEngine::saveStatusSettled (juce::uint8 status)
{
    if (status == opDone)
    {
        watchdog.stopTimer();
        removeFront();
    }
    else if (status == opFailed)
        failFront ("queueGetSavStatusFlag -> saveStatusFlag == FLASH_SAVE_FAIL");
    else
        failFront ("queueGetSaveStatusFlag -> unknown saveStatusFlag result" + juce::String ((int) status));
}

void BulkTransferEngine::transmitStatusSettled (juce::uint8 status)
{
    if (status == opFailed)
    {
        watchdog.stopTimer();
        if (! queue.front().tolerateTxFailure)
            link.reportCriticalCommsError ("queueGetTxStatus -> txStatus == TX_OP_FAILED");
        removeFailedFront();
        return;
    }

    endOfTxData = false;
    receivedBlocks.emplace_back();
    // The data reads of this block get the watchdog's time from now, however
    // long the status polls took.
    watchdog.start (watchdogMs);
    queueDataRead();
}

//==============================================================================
// Pulled data

void BulkTransferEngine::queueDataRead()
{
    // Queued for every piece of a pull: its texts are made once.
    static const juce::String name ("queueGetTxBulkTransferData"),
        failureText ("queueGetTxBulkTransferData -> SendQueueAction::done_error");
    queueStep ({ name, Comm::getMessageType,
                 []() -> std::vector<juce::uint8> {
                     return { systemGroup, 0x00, txDataParameter };
                 },
                 false, [this] { dataRead(); }, failureText });
}

void BulkTransferEngine::dataRead()
{
    if (endOfTxData.load())
    {
        finishPulledBlock();
        return;
    }
    // An instrument that never sends the empty reply must not keep the link
    // busy, nor the received data growing, for ever.
    const auto failure = checkPullBounds();
    if (failure.isEmpty())
        queueDataRead();
    else
        failFront (failure);
}

juce::String BulkTransferEngine::appendLengthPrefixedRequests (BulkTransferOperation& op)
{
    auto& first = receivedBlocks.back();
    if (first.size() < lengthPrefixBytes)
        return "queueGetTxBulkTransferData -> length prefix missing: " + juce::String ((int) first.size()) +
               " bytes received";

    const juce::uint32 total = (juce::uint32) first[0] | ((juce::uint32) first[1] << 8) |
                               ((juce::uint32) first[2] << 16) | ((juce::uint32) first[3] << 24);

    // Every part is one request block: an absurd length must not queue
    // millions of requests. The largest file the instrument holds may come
    // when its blocks are handed away as they arrive; a pull that keeps them
    // all gets a ceiling that memory can take.
    const auto limit = op.onBlock ? Comm::maxLengthPrefixedPullBytes : Comm::maxHeldPullBytes;
    if (total > limit)
        return "queueGetTxBulkTransferData -> announced length " + juce::String ((juce::int64) total) +
               " exceeds the limit of " + juce::String ((juce::int64) limit) + " bytes";

    first.erase (first.begin(), first.begin() + lengthPrefixBytes);
    announcedPullBytes = total;

    for (juce::uint32 offset = 0; offset < total; offset += pullPartBytes)
    {
        const auto part = juce::jmin (pullPartBytes, total - offset);
        op.blocks.push_back ({ (juce::uint8) (part & 0xff), (juce::uint8) (part >> 8), 0x00, 0x00,
                               (juce::uint8) (offset & 0xff), (juce::uint8) ((offset >> 8) & 0xff),
                               (juce::uint8) ((offset >> 16) & 0xff), (juce::uint8) (offset >> 24) });
    }
    return {};
}

juce::String BulkTransferEngine::checkPullBounds()
{
    // The answer to each block may start with the block's own 8-byte header
    // (file data and listings do): the announced length counts only content.
    constexpr std::size_t answerHeaderBytes = 8;
    const std::size_t received = pulledBytesBeforeBlock + (receivedBlocks.empty() ? 0 : receivedBlocks.back().size());
    const std::size_t allowance = answerHeaderBytes * queue.front().blocks.size();

    if (announcedPullBytes.has_value() && received > *announcedPullBytes + allowance)
        return "queueGetTxBulkTransferData -> received " + juce::String ((juce::int64) received) +
               " bytes, more than the announced " + juce::String ((juce::int64) *announcedPullBytes);

    if (! announcedPullBytes.has_value() && received > (std::size_t) Comm::maxPullBytes)
        return "queueGetTxBulkTransferData -> received " + juce::String ((juce::int64) received) +
               " bytes, more than the limit of " + juce::String ((juce::int64) Comm::maxPullBytes);

    // The watchdog bounds each block's data reads, before the length is
    // announced and after: it starts again for every block, so a long pull
    // that keeps moving lives and one that stalls ends.
    if (watchdog.hasTimedOut.load())
        return "queueGetTxBulkTransferData -> bulkTransferWatchdogTimer.hasTimedOut ()";

    return {};
}

void BulkTransferEngine::finishPulledBlock()
{
    auto& op = queue.front();

    std::function<void (juce::uint32)> onLengthAnnounced;
    juce::uint32 announced = 0;
    if (op.lengthPrefixed && op.blockIndex == 0 && ! receivedBlocks.empty())
    {
        const auto failure = appendLengthPrefixedRequests (op);
        if (failure.isNotEmpty())
        {
            failFront (failure);
            return;
        }
        if (announcedPullBytes.has_value())
        {
            onLengthAnnounced = op.onLengthAnnounced;
            announced = *announcedPullBytes;
        }
    }

    // The pull is over, or this block's data reads are: the next block's
    // status polls get the watchdog's whole time, and it must not run on
    // into the next transfer.
    watchdog.stopTimer();

    if (! receivedBlocks.empty())
        pulledBytesBeforeBlock += receivedBlocks.back().size();
    const bool finished = (op.isFinished && op.isFinished()) || ! ((std::size_t) op.blockIndex + 1 < op.blocks.size());

    // A pull that takes its blocks one by one keeps none of them.
    std::function<void (const std::vector<juce::uint8>&)> onBlock;
    std::vector<juce::uint8> arrived;
    if (op.onBlock && ! receivedBlocks.empty())
    {
        onBlock = op.onBlock;
        arrived = std::move (receivedBlocks.back());
        receivedBlocks.pop_back();
    }

    std::function<void (Blocks)> onComplete;
    Blocks blocks;
    if (finished)
    {
        onComplete = op.onComplete;
        blocks = std::move (receivedBlocks);
        removeFront();
    }
    else
    {
        startNextBlock ("queueGetTxBulkTransferData");
    }

    if (! onBlock && ! onComplete && ! onLengthAnnounced)
        return;

    // The callbacks write files and post tree writes: they run as an event
    // of their own on "commsEventThread", after this completion, with no lock
    // of the link held. The event comes before any marker the next command
    // may queue, so a completion marker queued behind this pull still comes
    // after them. Until they have run the pull counts as queued.
    if (finished)
        ++callbacksPending;
    link.queueCommsEvent (
        [this, finished, onLengthAnnounced = std::move (onLengthAnnounced), announced, onBlock = std::move (onBlock),
         arrived = std::move (arrived), onComplete = std::move (onComplete), blocks = std::move (blocks)]() mutable
        {
            if (onLengthAnnounced)
                onLengthAnnounced (announced);
            if (onBlock)
                onBlock (arrived);
            if (onComplete)
                onComplete (std::move (blocks));
            if (finished)
                --callbacksPending;
        });
}
