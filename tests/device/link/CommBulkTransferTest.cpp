/*
 * Drives the link's bulk transfers against a simulated instrument and checks three things: the
 * messages sent, the bytes delivered and the errors reported. The fixture connects with a small
 * payload and clears the instrument's record; a test then builds a push or a pull, queues it with
 * initBulkTransfer, waits until the link is idle and compares what the instrument, the endpoint
 * and the callbacks saw. Critical errors collect in a list reached through static CommProperties
 * calls, so several tests note its state before a transfer and look only at what was added. The
 * block builder and checkCrcAndCopy are also tested without a link.
 */
#include "CommLinkFixture.h"
#include "DetectedLinkFixture.h"

#include "device/link/BulkTransferHelper.h"
#include "foundation/NuvraLogger.h"
#include "support/LogLineRecorder.h"
#include "support/SimulatedBulkEndpoint.h"

#include <gtest/gtest.h>

#include <atomic>
#include <numeric>
#include <thread>

namespace
{
// Sets every size expected below. Each chunk message spends 7 bytes of it (first chunk) or 5
// (later ones) on headers, and each data reply to a pull spends 4, leaving 49 for data.
constexpr int payloadSize = 53;
constexpr juce::uint16 saveParameter = 0x0020;

using Request = SimulatedInstrument::Request;

/** One message as the instrument saw it: type, parameter and, for chunks,
    the offset and the number of data bytes. */
struct Message
{
    // An offset and a dataBytes of -1 mean "not a chunk", so such messages compare by type and
    // parameter alone.
    int type, parameter, offset, dataBytes;
    bool operator== (const Message& o) const
    {
        return type == o.type && parameter == o.parameter && offset == o.offset && dataBytes == o.dataBytes;
    }
};

// Lets a failed comparison of two message lists print readable entries instead of raw bytes.
std::ostream& operator<< (std::ostream& os, const Message& m)
{
    return os << "{" << m.type << "," << m.parameter << "," << m.offset << "," << m.dataBytes << "}";
}

// Reduces a recorded request to what the tests compare. The chunk's content is left out here; it
// is checked through the blocks the endpoint puts together.
Message describe (const Request& r)
{
    const auto data = r.data();
    if (r.type() == SimulatedInstrument::typeSet && r.parameter() == SimulatedBulkEndpoint::chunkParameter)
    {
        // The offset is big-endian: the last chunk of a 512-byte block starts with 0x01 0xDE,
        // which is 478. The chunk at offset 0 carries two more header bytes than the others, so 4
        // bytes are taken off instead of 2.
        const int offset = (data[0] << 8) | data[1];
        return { r.type(), r.parameter(), offset, (int) data.size() - (offset == 0 ? 4 : 2) };
    }
    // GET data replies are counted by the test where they matter.
    return { r.type(), r.parameter(), -1, -1 };
}

const int SET = SimulatedInstrument::typeSet;
const int GET = SimulatedInstrument::typeGet;

/** The chunk messages of one block of blockSize bytes with a payload of 53. */
void addChunks (std::vector<Message>& out, int blockSize)
{
    // The headers of 7 and 5 used here are the 4 and 2 that describe() takes off plus 3 bytes
    // outside the data, so both functions have to change together if the chunk layout does.
    int offset = 0;
    // The body runs before the test, so even a block of 0 bytes would give one chunk with no data.
    // A 32-byte block fits the 46 bytes of the first chunk and gives exactly one message.
    do
    {
        const int header = offset == 0 ? 7 : 5;
        const int count = std::min (payloadSize - header, blockSize - offset);
        out.push_back ({ SET, 0x04, offset, count });
        offset += count;
    } while (offset < blockSize);
}

// Test data that depends on its position: bytesFrom (3, 5) gives 5, 12, 19. The cast wraps at 256
// and, 7 being odd, the pattern repeats only every 256 bytes. Steps of 500 or 502 are no multiple
// of that, so swapped or shifted parts don't compare equal.
std::vector<uint8_t> bytesFrom (int count, int seed)
{
    std::vector<uint8_t> v ((size_t) count);
    for (int i = 0; i < count; ++i)
        v[(size_t) i] = (uint8_t) (i * 7 + seed);
    return v;
}

struct CommBulkTransferTest : DetectedLinkFixture
{
    // The order matters: the instrument must announce its payload size and the endpoint must exist
    // before connect(), because the link learns the size while connecting. The assertion stops a
    // test whose chunk sizes would all be wrong.
    void SetUp() override
    {
        DetectedLinkFixture::SetUp();
        instrument.setSystemInfo (1, 2, 3, payloadSize);
        endpoint = std::make_unique<SimulatedBulkEndpoint> (instrument, payloadSize);
        endpoint->addSaveParameter (saveParameter);
        connect();
        ASSERT_EQ (payloadSize, comm->getMaxPayloadSize());
        // Drops the requests made while connecting, so that messages() starts with the test's own
        // transfer.
        instrument.clearRecord();
    }

    // Goes against the order of construction: the link stops first, while the endpoint that
    // answers it still exists, and the endpoint goes before the base fixture tears down the rest.
    void TearDown() override
    {
        comm.reset();
        endpoint.reset();
        DetectedLinkFixture::TearDown();
    }

    // Both conditions are needed: an empty operation list alone doesn't say that the last command
    // has been dealt with. Returns false on timeout, so callers assert on it.
    bool waitUntilIdle (int timeoutMs = 10000)
    {
        return MessageLoopWait::until ([&] { return comm->getBulkOperationCount() == 0 && ! comm->isSendBusy(); },
                                       timeoutMs);
    }

    /** The messages the instrument received, without the transport's resends. */
    std::vector<Message> messages() const
    {
        // Resends are dropped because how many there are depends on the machine's load, while the
        // tests compare the whole sequence exactly.
        std::vector<Message> out;
        for (const auto& r : instrument.getDistinctRequests())
            out.push_back (describe (r));
        return out;
    }

    /** A push of count data bytes with a 12-byte header per block. */
    BulkTransferHelper makePush (const std::vector<uint8_t>& data, std::vector<juce::uint32>* fillOffsets = nullptr)
    {
        // The helper splits the data itself and calls the lambda once per block while it is being
        // constructed, which is why a test can check fillOffsets before anything is queued. With
        // blocks of 512 bytes and this 12-byte header, each full block takes 500 data bytes.
        return BulkTransferHelper (TYPE_MODIFIER, 12, BulkTransferHelper::byByteCount, (juce::uint32) data.size(),
                                   [&data, fillOffsets] (BulkTransferHelper& h)
                                   {
                                       if (fillOffsets != nullptr)
                                           fillOffsets->push_back (h.totalDataBytes);
                                       // The header is the same in every block, so blocks differ
                                       // only in their data.
                                       const auto header = bytesFrom (12, 0xA0);
                                       h.addToBuffer (header.data(), (int) header.size());
                                       // During the fill, totalDataBytes is still the count of
                                       // data bytes in the earlier blocks and so serves as the
                                       // read position: 0 for the first block and 500 for the
                                       // second.
                                       h.addToBuffer (data.data() + h.totalDataBytes, (int) h.blockDataBytes);
                                   });
    }

    /** A length-prefixed pull of a file whose total the instrument announces first. */
    BulkTransferHelper makePull (std::vector<BulkTransferOperation::Blocks>& completed)
    {
        // The request is one block with no header and just the 13 characters of the path, without
        // the terminating zero. serveFile() depends on that length differing from 8.
        BulkTransferHelper pull (TYPE_FILE_TRANSFER, 0, BulkTransferHelper::byBlockCount, 1,
                                 [] (BulkTransferHelper& h) { h.addToBuffer ("/Songs/a.song", 13); });
        pull.isPull = true;
        pull.lengthPrefixed = true;
        // The caller's vector is held by reference and must outlive the transfer. It stays empty
        // when a transfer fails, which the failure tests check.
        pull.onComplete = [&completed] (BulkTransferOperation::Blocks blocks) { completed.push_back (blocks); };
        return pull;
    }

    /** Serves a file of fileSize bytes: the first request gets the announced
        length, later ones [length LE][0 0][offset LE] get that part. */
    void serveFile (const std::vector<uint8_t>& file, juce::uint32 announced)
    {
        // The file is copied into the source, so the caller's vector may go. The announced length
        // is passed separately so that a test can announce more than it is able to serve.
        endpoint->setPullSource (
            [file, announced] (const SimulatedBulkEndpoint::Block& request) -> std::vector<uint8_t>
            {
                const auto& b = request.bytes;
                // Tells the two kinds of request apart by size alone: the opening request holds
                // the 13-byte path, a request for a part is exactly 8 bytes.
                if (b.size() != 8)
                    return { (uint8_t) announced, (uint8_t) (announced >> 8), (uint8_t) (announced >> 16),
                             (uint8_t) (announced >> 24) };
                const size_t length = (size_t) (b[0] | (b[1] << 8));
                // For example, F6 01 00 00 EC 03 00 00 asks for 502 bytes from offset 1004.
                const size_t offset = (size_t) (b[4] | (b[5] << 8) | (b[6] << 16) | ((size_t) b[7] << 24));
                // The range isn't clamped, so offset plus length must stay within the file. Tests
                // that announce more than they hold have to see the transfer end before it gets
                // that far.
                return { file.begin() + (long) offset, file.begin() + (long) (offset + length) };
            });
    }

    // Counts whole-text matches, so a report that merely contains the text isn't counted. The list
    // may already hold entries, hence the comparisons with an earlier count.
    static int reportsOf (const juce::String& text)
    {
        int n = 0;
        for (const auto& t : CommProperties::getCriticalCommsErrors())
            n += t == text ? 1 : 0;
        return n;
    }

    std::unique_ptr<SimulatedBulkEndpoint> endpoint;
};
} // namespace

TEST_F (CommBulkTransferTest, A1000BytePushGoesOutInBlocksAndChunksSizedByThePayload)
{
    const auto data = bytesFrom (1000, 3);
    std::vector<juce::uint32> fillOffsets;
    auto push = makePush (data, &fillOffsets);
    ASSERT_EQ (2u, push.blocks.size());
    // 1000 data bytes at 500 per block fill two blocks completely; the second starts at byte 500.
    EXPECT_EQ ((std::vector<juce::uint32> { 0, 500 }), fillOffsets);

    // A second transfer queued at once waits for the first, then saves.
    auto second = makePush (bytesFrom (20, 9));
    second.saveParameter = saveParameter;

    comm->initBulkTransfer (push, Comm::QueuePlacement::back, nullptr, nullptr, "testPush");
    // Queued with front placement, yet the expected messages have it after both blocks of the
    // first transfer: placement must not break into a push that is already under way.
    comm->initBulkTransfer (second, Comm::QueuePlacement::front, nullptr, nullptr, "testPushAndSave");
    ASSERT_TRUE (waitUntilIdle());

    std::vector<Message> expected;
    for (int block = 0; block < 2; ++block)
    {
        // Each block goes out as its chunks, then a SET of 0x05 to have it processed, then a GET
        // of 0x0A for the receive status. The next block's chunks follow only after that.
        addChunks (expected, 512);
        expected.push_back ({ SET, 0x05, -1, -1 });
        expected.push_back ({ GET, 0x0A, -1, -1 });
    }
    // 20 data bytes and the 12-byte header make 32. The save pair at the end appears only for this
    // transfer, since the first one has no saveParameter.
    addChunks (expected, 32);
    expected.push_back ({ SET, 0x05, -1, -1 });
    expected.push_back ({ GET, 0x0A, -1, -1 });
    expected.push_back ({ SET, saveParameter, -1, -1 });
    expected.push_back ({ GET, saveParameter, -1, -1 });
    EXPECT_EQ (expected, messages());

    // The first block's chunks: 46 data bytes, nine of 48, then 34.
    std::vector<Message> firstBlock;
    // Pins addChunks() itself to literal sizes. Without this, a mistake in its arithmetic that the
    // link shared would go unnoticed.
    addChunks (firstBlock, 512);
    ASSERT_EQ (11u, firstBlock.size());
    EXPECT_EQ (46, firstBlock.front().dataBytes);
    EXPECT_EQ (34, firstBlock.back().dataBytes);

    const auto pushed = endpoint->getPushedBlocks();
    ASSERT_EQ (3u, pushed.size());
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ (TYPE_MODIFIER, pushed[i].blobType);
        // Compares the block as the endpoint reassembled it, header included, so chunk offsets and
        // contents are checked as well as the message sequence.
        EXPECT_EQ (push.blocks[i], pushed[i].bytes);
    }
    EXPECT_EQ (second.blocks[0], pushed[2].bytes);
    EXPECT_EQ ((std::vector<uint16_t> { saveParameter }), endpoint->getSaves());
}

TEST_F (CommBulkTransferTest, ALengthPrefixedPullRequestsTheAnnouncedTotalInPartsOf502)
{
    const auto file = bytesFrom (1200, 11);
    serveFile (file, 1200);
    std::vector<BulkTransferOperation::Blocks> completed;
    comm->initBulkTransfer (makePull (completed), Comm::QueuePlacement::back, nullptr, nullptr, "testPull");
    ASSERT_TRUE (waitUntilIdle());

    // Counts the reads for a block: the bytes divided by 49, rounded up, plus one more read whose
    // empty reply ends the block. 4 bytes take 1 + 1 reads, 502 take 11 + 1, and 196, exactly four
    // times 49, take 4 + 1.
    const auto dataReads = [] (int bytes)
    {
        std::vector<Message> reads ((size_t) ((bytes + payloadSize - 5) / (payloadSize - 4)) + 1,
                                    Message { GET, 0x10, -1, -1 });
        return reads;
    };

    std::vector<Message> expected { { SET, 0x04, 0, 13 }, { SET, 0x11, -1, -1 }, { GET, 0x12, -1, -1 } };
    for (const auto& m : dataReads (4))
        expected.push_back (m);
    // 1200 bytes are asked for as 502 + 502 + 196. Each part is a complete round of its own: an
    // 8-byte request chunk, a SET of 0x11, a GET of 0x12 for the status, then the data reads.
    for (int part : { 502, 502, 196 })
    {
        for (const auto& m : std::vector<Message> { { SET, 0x04, 0, 8 }, { SET, 0x11, -1, -1 }, { GET, 0x12, -1, -1 } })
            expected.push_back (m);
        for (const auto& m : dataReads (part))
            expected.push_back (m);
    }
    EXPECT_EQ (expected, messages());

    const auto requests = endpoint->getPullRequests();
    // The path request and three parts. requests[0] carries the path, so the part requests start
    // at index 1; their offsets are 0, 502 (0x01F6) and 1004 (0x03EC).
    ASSERT_EQ (4u, requests.size());
    EXPECT_EQ (TYPE_FILE_TRANSFER, requests[1].blobType);
    EXPECT_EQ ((std::vector<uint8_t> { 0xF6, 0x01, 0, 0, 0, 0, 0, 0 }), requests[1].bytes);
    EXPECT_EQ ((std::vector<uint8_t> { 0xF6, 0x01, 0, 0, 0xF6, 0x01, 0, 0 }), requests[2].bytes);
    EXPECT_EQ ((std::vector<uint8_t> { 0xC4, 0x00, 0, 0, 0xEC, 0x03, 0, 0 }), requests[3].bytes);

    ASSERT_EQ (1u, completed.size());
    const auto& blocks = completed[0];
    ASSERT_EQ (4u, blocks.size());
    EXPECT_TRUE (blocks[0].empty()); // only the length, which is taken off
    std::vector<uint8_t> joined;
    for (size_t i = 1; i < blocks.size(); ++i)
        joined.insert (joined.end(), blocks[i].begin(), blocks[i].end());
    EXPECT_EQ (file, joined);
}

TEST_F (CommBulkTransferTest, EachScriptedFailureEndsTheTransferWithItsOwnText)
{
    enum Kind
    {
        push,
        pushAndSave,
        pull
    };

    // One way to make a transfer fail and the exact text it must report. The kind picks the
    // transfer that gets as far as the scripted step: a save failure, for instance, needs a push
    // with a saveParameter.
    struct Case
    {
        const char* text;
        Kind kind;
        std::function<void (SimulatedInstrument&, SimulatedBulkEndpoint&)> script;
    };

    // Builds a script that makes the instrument answer one command with an error acknowledgement.
    // Type and parameter pick the step that fails: SET 0x04 hits a chunk, GET 0x12 the transmit
    // status.
    const auto ackError = [] (int type, int parameter)
    {
        return [type, parameter] (SimulatedInstrument& s, SimulatedBulkEndpoint&)
        { s.scriptAckError ((uint8_t) type, 1, parameter, SimulatedInstrument::errorInvalidCommand); };
    };

    // The texts are compared whole, so their spelling and spacing must match what the link
    // reports. In the status scripts a second argument of 1 ends in the failed text, 2 is the
    // value of a normal transfer, "forever" keeps the status from settling until the watchdog
    // fires, and the 7 comes back at the end of its own text.
    const std::vector<Case> cases {
        { "queueBulkTransfer - done_error - command reported an error", push, ackError (SET, 0x04) },
        { "queueProcessBulkTransfer -> SendQueueAction::done_error", push, ackError (SET, 0x05) },
        { "queueGetRxStatus -> rxStatus == RX_OP_FAILED", push,
          [] (SimulatedInstrument&, SimulatedBulkEndpoint& e) { e.scriptReceiveStatus (2, 1); } },
        { "queueGetRxStatus -> bulkTransferWatchdogTimer.hasTimedOut ()", push,
          [] (SimulatedInstrument&, SimulatedBulkEndpoint& e)
          { e.scriptReceiveStatus (SimulatedBulkEndpoint::forever, 2); } },
        { "queueGetRxStatus -> SendQueueAction::done_error", push, ackError (GET, 0x0A) },
        { "queueBulkProcessSaveCommand -> SendQueueAction::done_error", pushAndSave, ackError (SET, saveParameter) },
        { "queueGetSavStatusFlag -> saveStatusFlag == FLASH_SAVE_FAIL", pushAndSave,
          [] (SimulatedInstrument&, SimulatedBulkEndpoint& e) { e.scriptSaveStatus (1, 1); } },
        { "queueGetSaveStatusFlag -> bulkTransferWatchdogTimer.hasTimedOut ()", pushAndSave,
          [] (SimulatedInstrument&, SimulatedBulkEndpoint& e)
          { e.scriptSaveStatus (SimulatedBulkEndpoint::forever, 2); } },
        { "queueGetSaveStatusFlag -> unknown saveStatusFlag result7", pushAndSave,
          [] (SimulatedInstrument&, SimulatedBulkEndpoint& e) { e.scriptSaveStatus (0, 7); } },
        { "queueGetSaveStatusFlag -> SendQueueAction::done_error", pushAndSave, ackError (GET, saveParameter) },
        { "queueGetTxStatus -> txStatus == TX_OP_FAILED", pull,
          [] (SimulatedInstrument&, SimulatedBulkEndpoint& e) { e.scriptTransmitStatus (1, 1); } },
        { "queueGetTxStatus -> bulkTransferWatchdogTimer.hasTimedOut ()", pull,
          [] (SimulatedInstrument&, SimulatedBulkEndpoint& e)
          { e.scriptTransmitStatus (SimulatedBulkEndpoint::forever, 2); } },
        { "getTxStatus -> SendQueueAction::done_error", pull, ackError (GET, 0x12) },
        { "queueGetTxBulkTransferData -> SendQueueAction::done_error", pull, ackError (GET, 0x10) },
    };

    const auto file = bytesFrom (600, 5);
    LogLineRecorder log;
    const juce::String timeoutText ("Comm::packetTimedOut with sequence number: ");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // A loaded machine can hold an answer back past the transport's last
        // resend or the transfer's watchdog, which then ends the transfer its
        // own way: a case disturbed so is run again.
        for (int attempt = 1;; ++attempt)
        {
            // Scripts stay in force on the instrument and the endpoint, so everything goes back to
            // a succeeding transfer before the case's single failure is applied. Applying c.script
            // any earlier would have it overwritten.
            instrument.clearScriptedErrors();
            endpoint->scriptReceiveStatus (0, 2);
            endpoint->scriptTransmitStatus (0, 2);
            endpoint->scriptSaveStatus (0, 2);
            serveFile (file, 600);
            c.script (instrument, *endpoint);

            const auto before = reportsOf (c.text);
            const auto criticalBefore = CommProperties::getCriticalCommsErrors().size();
            const auto timeoutsBefore = log.count (timeoutText);
            std::atomic<int> errorCallbacks { 0 };
            // Shared with the onFailure callback because that call may come after the link is
            // already idle, and a repeated attempt leaves this scope without waiting for it.
            auto failures = std::make_shared<std::atomic<int>> (0);
            std::vector<BulkTransferOperation::Blocks> completed;
            if (c.kind == pull)
            {
                auto op = makePull (completed);
                op.onFailure = [failures] { ++*failures; };
                comm->initBulkTransfer (op, Comm::QueuePlacement::back, nullptr, nullptr, "failingPull");
            }
            else
            {
                // 600 bytes make two blocks, of 512 and 112 bytes, so a failure in the first block
                // also has to keep the second from adding a report of its own.
                auto op = makePush (bytesFrom (600, 1));
                if (c.kind == pushAndSave)
                    op.saveParameter = saveParameter;
                op.onFailure = [failures] { ++*failures; };
                comm->initBulkTransfer (
                    op, Comm::QueuePlacement::back, nullptr, [&] { ++errorCallbacks; }, "failingPush");
            }

            ASSERT_TRUE (waitUntilIdle());
            const auto critical = CommProperties::getCriticalCommsErrors();
            // Two signs of outside disturbance: a new packet timeout in the log, or a new critical
            // error other than the expected one. The third attempt is judged whatever happened, so
            // a lasting defect can't hide behind repeats.
            bool disturbed = log.count (timeoutText) > timeoutsBefore;
            for (int i = criticalBefore; i < critical.size(); ++i)
                disturbed = disturbed || critical[i] != c.text;
            if (disturbed && attempt < 3)
                continue;

            EXPECT_EQ (before + 1, reportsOf (c.text));
            EXPECT_TRUE (completed.empty());
            // The error callback passed to initBulkTransfer belongs to the chunk commands: it runs
            // only in the first case, where a chunk is refused. Failures in later steps reach the
            // transfer through onFailure alone.
            EXPECT_EQ (juce::String (c.text).startsWith ("queueBulkTransfer") ? 1 : 0, errorCallbacks.load());
            // Every failure is told to the transfer, once.
            EXPECT_TRUE (MessageLoopWait::until ([&] { return failures->load() > 0; }, 10000));
            EXPECT_EQ (failures->load(), 1);
            // A failed transfer must not cost the connection; the next case also runs on the same
            // link.
            EXPECT_EQ ((int) CommProperties::Connected, (int) client->getConnectionStatus());
            break;
        }
    }

    // The failed chunk's acknowledgement names the chunk event.
    EXPECT_TRUE (CommProperties::getCommsErrors().contains (
        "(queueBulkTransfer (Pushing TYPE_MODIFIER to Lumo (called from initBulkTransfer - failingPush)) "
        "received ack with error (kErrorInvalidCommand)"));

    // The link stops and the log writer drains before the recorder goes, so
    // that no line is handed to it once it is gone.
    comm.reset();
    EXPECT_TRUE (NuvraLogger::getInstance().waitUntilFlushed (60000));
}

TEST_F (CommBulkTransferTest, ARefusedPullEndsQuietlyWhenToleratedAndAnAbsurdLengthQueuesNothing)
{
    // Tolerated refusal: no report, no completion.
    endpoint->scriptTransmitStatus (0, 1);
    std::vector<BulkTransferOperation::Blocks> completed;
    auto tolerated = makePull (completed);
    tolerated.tolerateTxFailure = true;
    const auto refusedBefore = reportsOf ("queueGetTxStatus -> txStatus == TX_OP_FAILED");
    comm->initBulkTransfer (tolerated, Comm::QueuePlacement::back, nullptr, nullptr, "toleratedPull");
    ASSERT_TRUE (waitUntilIdle());
    EXPECT_EQ (refusedBefore, reportsOf ("queueGetTxStatus -> txStatus == TX_OP_FAILED"));
    EXPECT_TRUE (completed.empty());

    // An announced total beyond the limit, and one too short to hold a
    // length. A pull that keeps its blocks (a listing) has a ceiling of its
    // own, far below that of one that hands them away as they come.
    endpoint->scriptTransmitStatus (0, 2);
    // Takes the announced length as a 64-bit value so that large ones print as positive:
    // 0xFFFFFF00 must read 4294967040.
    const auto tooLong = [] (juce::int64 announced, juce::uint32 limit)
    {
        return "queueGetTxBulkTransferData -> announced length " + juce::String (announced) + " exceeds the limit of " +
               juce::String ((juce::int64) limit) + " bytes";
    };
    const juce::String tooShort ("queueGetTxBulkTransferData -> length prefix missing: 2 bytes received");
    struct Case
    {
        juce::uint32 announced;
        bool streamed;
        juce::uint32 limit;
    };
    // Each limit is tried twice: with one byte too many, and with a value near the top of 32 bits
    // that would be -256 as a signed int and so slip under a careless comparison.
    for (const auto& c : { Case { 0xFFFFFF00u, false, Comm::maxHeldPullBytes },
                           Case { Comm::maxHeldPullBytes + 1, false, Comm::maxHeldPullBytes },
                           Case { 0xFFFFFF00u, true, Comm::maxLengthPrefixedPullBytes },
                           Case { Comm::maxLengthPrefixedPullBytes + 1, true, Comm::maxLengthPrefixedPullBytes } })
    {
        SCOPED_TRACE (juce::String (c.announced) + (c.streamed ? " streamed" : " held"));
        // The file can be empty because a refused length must never lead to a request for a part.
        serveFile ({}, c.announced);
        instrument.clearRecord();
        const auto before = CommProperties::getCriticalCommsErrors().size();
        auto pull = makePull (completed);
        int blocksHanded = 0;
        // Setting onBlock is what makes the pull a streamed one and selects the higher limit.
        if (c.streamed)
            pull.onBlock = [&blocksHanded] (const std::vector<juce::uint8>&) { ++blocksHanded; };
        comm->initBulkTransfer (pull, Comm::QueuePlacement::back, nullptr, nullptr, "absurdPull");
        ASSERT_TRUE (waitUntilIdle());
        EXPECT_EQ (before + 1, CommProperties::getCriticalCommsErrors().size());
        // An absolute count works here because every case has its own pair of length and limit in
        // the text.
        EXPECT_EQ (1, reportsOf (tooLong (c.announced, c.limit)));
        EXPECT_TRUE (completed.empty());
        // Not even the block holding the length is handed on when that length is refused.
        EXPECT_EQ (blocksHanded, 0);
        // Only the first request block went out.
        int chunks = 0;
        // The 13-byte path fits into one chunk, so counting SET 0x04 messages counts request
        // blocks: a second one would mean a part had been asked for.
        for (const auto& m : messages())
            chunks += m.parameter == 0x04 ? 1 : 0;
        EXPECT_EQ (1, chunks);
    }

    // Two bytes can't hold the 4-byte length, so the pull must fail rather than read a length from
    // what it got.
    endpoint->setPullSource ([] (const SimulatedBulkEndpoint::Block&) { return std::vector<uint8_t> { 1, 2 }; });
    comm->initBulkTransfer (makePull (completed), Comm::QueuePlacement::back, nullptr, nullptr, "shortPull");
    ASSERT_TRUE (waitUntilIdle());
    EXPECT_EQ (1, reportsOf (tooShort));
    EXPECT_TRUE (completed.empty());
}

TEST (BulkTransferHelperTest, BuildsBlocksByByteOrBlockCount)
{
    struct Case
    {
        BulkTransferHelper::InitType type;
        juce::uint32 count;
        juce::uint16 header;
        std::vector<size_t> blockSizes;
        std::vector<juce::uint32> fillOffsets;
    };

    // The third block of 1001 bytes has one data byte left: 12 + 1 = 13. A byte count of 0 still
    // gives one block with only its header, while a block count of 0 gives no block and never
    // calls the fill function.
    for (const auto& c :
         std::vector<Case> { { BulkTransferHelper::byByteCount, 1000, 12, { 512, 512 }, { 0, 500 } },
                             { BulkTransferHelper::byByteCount, 1001, 12, { 512, 512, 13 }, { 0, 500, 1000 } },
                             { BulkTransferHelper::byByteCount, 0, 12, { 12 }, { 0 } },
                             { BulkTransferHelper::byBlockCount, 3, 4, { 4, 4, 4 }, { 0, 0, 0 } },
                             { BulkTransferHelper::byBlockCount, 0, 4, {}, {} } })
    {
        std::vector<juce::uint32> offsets;
        const std::vector<uint8_t> data (2000, 0x55);
        BulkTransferHelper h (TYPE_PATTERNS, c.header, c.type, c.count,
                              [&] (BulkTransferHelper& helper)
                              {
                                  // Counted by blocks, there are no data bytes, so every call sees
                                  // an offset of 0 and the block consists of what the function
                                  // appends.
                                  offsets.push_back (helper.totalDataBytes);
                                  helper.addToBuffer (data.data(), c.header);
                                  helper.addToBuffer (data.data(), (int) helper.blockDataBytes);
                                  // Appending nothing must leave the block's size as it is.
                                  helper.addToBuffer (data.data(), 0);
                              });
        std::vector<size_t> sizes;
        for (const auto& b : h.blocks)
            sizes.push_back (b.size());
        EXPECT_EQ (c.blockSizes, sizes);
        EXPECT_EQ (c.fillOffsets, offsets);
        EXPECT_EQ (TYPE_PATTERNS, h.blobType);
        EXPECT_EQ (BulkTransferOperation::noSaveParameter, h.saveParameter);
        EXPECT_FALSE (h.isPull);
    }

    EXPECT_EQ (juce::String ("TYPE_NONE"), BlobTypes::toString (0));
    // 13 is the last number with a name; 14 checks the answer just past it.
    EXPECT_EQ (juce::String ("TYPE_DIRECTORY_LS"), BlobTypes::toString (13));
    EXPECT_EQ (juce::String ("<unknown type>"), BlobTypes::toString (14));
}

TEST (BulkTransferHelperTest, CheckCrcAndCopyJoinsBlocksAndRefusesAShortOne)
{
    const BulkTransferOperation::Blocks good { { 1, 2, 3, 10, 11 }, { 4, 5, 6, 12 } };
    juce::MemoryOutputStream out;
    int calls = 0;
    // The first three bytes of each block are left out of the output and the rest is joined in
    // block order: 10, 11 from the first block and 12 from the second. The callback runs once per
    // block.
    EXPECT_TRUE (Comm::checkCrcAndCopy (good, 3, 3, out, [&] (const std::vector<juce::uint8>&) { ++calls; }));
    EXPECT_EQ (2, calls);
    const juce::MemoryBlock joined (out.getData(), out.getDataSize());
    EXPECT_EQ (juce::MemoryBlock ("\x0a\x0b\x0c", 3), joined);

    // A refusal must leave no trace. In the first case a four-byte block comes before the two-byte
    // one, yet the callback never runs and the stream stays empty, so a caller doesn't end up with
    // half a file.
    for (const auto& blocks : std::vector<BulkTransferOperation::Blocks> { { { 1, 2, 3, 4 }, { 1, 2 } }, { {} } })
    {
        juce::MemoryOutputStream shortOut;
        calls = 0;
        EXPECT_FALSE (
            Comm::checkCrcAndCopy (blocks, 4, 3, shortOut, [&] (const std::vector<juce::uint8>&) { ++calls; }));
        EXPECT_EQ (0, calls);
        EXPECT_EQ (0u, shortOut.getDataSize());
    }
}

TEST_F (CommBulkTransferTest, APullThatNeverEndsOrBringsMoreThanItsLengthFailsAndTheLinkGoesOn)
{
    enum Kind
    {
        overrun,
        endless,
        stalledAfterItsLength
    };
    struct Case
    {
        const char* name;
        Kind kind;
        // Only the start and end of the report are compared, because the overrun text has the
        // number of received bytes in between, which this test leaves open.
        juce::String failureStart, failureEnd;
    };
    const juce::String watchdogText ("queueGetTxBulkTransferData -> bulkTransferWatchdogTimer.hasTimedOut ()");
    // In this order: the later ones replace the instrument's data replies.
    const Case cases[] = {
        // Each part brings more than it asked for: the announced 1000 bytes are overrun.
        { "overrun", overrun, "queueGetTxBulkTransferData -> received ", " bytes, more than the announced 1000" },
        // The data reads never get the empty reply: the watchdog ends them.
        { "endless", endless, watchdogText, "" },
        // A length is announced, then the reads of the first part bring a
        // byte each and never end: far within the length, but not moving on.
        { "stalled after its length", stalledAfterItsLength, watchdogText, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const bool lengthPrefixed = c.kind != endless;
        if (c.kind == stalledAfterItsLength)
        {
            // Counts the reads across calls of the handler. It is shared so that copies of the
            // lambda go on with the same count.
            auto reads = std::make_shared<std::atomic<int>> (0);
            instrument.setHandler (GET, 1, SimulatedBulkEndpoint::txDataParameter,
                                   [reads] (SimulatedInstrument& s, const Request& r)
                                   {
                                       const auto n = (*reads)++;
                                       // 1,000,000 announced, then the first block ends.
                                       const auto value = n == 0   ? std::vector<uint8_t> { 0x40, 0x42, 0x0F, 0x00 }
                                                          : n == 1 ? std::vector<uint8_t>()
                                                                   : std::vector<uint8_t> { 0x55 };
                                       // Read 0 brings 40 42 0F 00, little-endian for 1,000,000;
                                       // read 1 is empty and ends that block; every later read
                                       // brings one byte, so the first part never gets its closing
                                       // empty reply.
                                       s.sendGetReply (r, 1, SimulatedBulkEndpoint::txDataParameter, value);
                                   });
        }
        else if (c.kind == overrun)
        {
            endpoint->setPullSource (
                [] (const SimulatedBulkEndpoint::Block& request) -> std::vector<uint8_t>
                {
                    if (request.bytes.size() != 8)
                        return { 0xE8, 0x03, 0, 0 }; // 1000
                    const size_t asked = (size_t) (request.bytes[0] | (request.bytes[1] << 8));
                    // The first part brings 502 + 300 = 802 bytes, still below 1000, so the
                    // overrun shows only once a further part is added. The check therefore has to
                    // work on the running total, not on one part.
                    return bytesFrom ((int) asked + 300, 1);
                });
        }
        else
        {
            instrument.setHandler (GET, 1, SimulatedBulkEndpoint::txDataParameter,
                                   [] (SimulatedInstrument& s, const Request& r) {
                                       // 49 bytes fill a reply completely at this payload size.
                                       // Data keeps arriving all the time, so the watchdog must
                                       // not be put off by each new reply.
                                       s.sendGetReply (r, 1, SimulatedBulkEndpoint::txDataParameter, bytesFrom (49, 2));
                                   });
        }

        std::vector<BulkTransferOperation::Blocks> completed;
        auto pull = makePull (completed);
        pull.lengthPrefixed = lengthPrefixed;
        const auto criticalBefore = CommProperties::getCriticalCommsErrors().size();
        const auto started = juce::Time::getMillisecondCounterHiRes();
        comm->initBulkTransfer (pull, Comm::QueuePlacement::back, nullptr, nullptr, "unboundedPull");

        ASSERT_TRUE (waitUntilIdle (20000));
        const auto elapsed = juce::Time::getMillisecondCounterHiRes() - started;
        const auto critical = CommProperties::getCriticalCommsErrors();
        ASSERT_EQ (critical.size(), criticalBefore + 1);
        EXPECT_TRUE (critical[criticalBefore].startsWith (c.failureStart)) << critical[criticalBefore];
        EXPECT_TRUE (critical[criticalBefore].endsWith (c.failureEnd)) << critical[criticalBefore];
        EXPECT_TRUE (completed.empty());
        if (c.kind != overrun)
        {
            // The watchdog's second, with room for a loaded machine.
            EXPECT_GE (elapsed, 990.0);
            EXPECT_LT (elapsed, 6000.0);
        }

        // The link stays up and the next command goes out.
        const auto replies = comm->getReplyCount();
        instrument.setGetValue (7, 1, { 1 });
        comm->queueGetCommand ("queueAfterPull", 7, 1, {}, nullptr, nullptr);
        EXPECT_TRUE (MessageLoopWait::until ([&] { return comm->getReplyCount() > replies; }, 5000));
        EXPECT_EQ ((int) CommProperties::Connected, (int) client->getConnectionStatus());
    }
}

TEST_F (CommBulkTransferTest, AFileLargerThanFourMebibytesIsAskedForPartByPart)
{
    // More than the link once took: a file as large as the instrument's
    // files may be is fetched, not refused, when its blocks are written away
    // as they come.
    const juce::uint32 announced = 5 * 1024 * 1024 + 3;
    // Holds only the first 20 parts, 10040 bytes, of the announced 5242883. That is enough because
    // the transfer is ended after a few parts.
    serveFile (bytesFrom (20 * 502, 9), announced);
    std::vector<BulkTransferOperation::Blocks> completed;
    const auto before = CommProperties::getCriticalCommsErrors().size();
    auto pull = makePull (completed);
    pull.onBlock = [] (const std::vector<juce::uint8>&) {};
    comm->initBulkTransfer (pull, Comm::QueuePlacement::back, nullptr, nullptr, "largePull");

    // A few parts are enough to see; then the instrument ends the transfer.
    ASSERT_TRUE (MessageLoopWait::until ([&] { return endpoint->getPullRequests().size() >= 3; }, 20000));
    // From here on the transmit status reports a failure. This pull doesn't tolerate it, so
    // exactly one critical error is expected at the end.
    endpoint->scriptTransmitStatus (0, 1);
    ASSERT_TRUE (waitUntilIdle (20000));

    const auto requests = endpoint->getPullRequests();
    // Request 0 is the path. Every later one must ask for a full 502 bytes, since the end of the
    // file is never near, at offsets 0, 502, 1004 and so on without a gap or repeat.
    for (size_t i = 1; i < requests.size(); ++i)
    {
        const auto& b = requests[i].bytes;
        ASSERT_EQ (b.size(), 8u);
        EXPECT_EQ ((int) (b[0] | (b[1] << 8)), 502);
        EXPECT_EQ ((size_t) (b[4] | (b[5] << 8) | (b[6] << 16)), (i - 1) * 502);
    }
    const auto critical = CommProperties::getCriticalCommsErrors();
    ASSERT_EQ (critical.size(), before + 1);
    EXPECT_EQ (critical[before], "queueGetTxStatus -> txStatus == TX_OP_FAILED");
    EXPECT_TRUE (completed.empty());
}

TEST_F (CommBulkTransferTest, APullsCallbacksRunWithNoLockOfTheLinkHeldAndBeforeAMarkerQueuedBehindThePull)
{
    const auto file = bytesFrom (1200, 3);
    serveFile (file, (juce::uint32) file.size());

    // Another thread must be able to take the bulk lock and the lock of the
    // command in flight while a callback runs. Each is joined at the end:
    // one that found a lock taken gets it once the callback has returned.
    std::vector<std::thread> others;
    const auto locksAreFree = [this, &others]
    {
        // Shared with the thread because this function gives up after five seconds, while the
        // thread may still be waiting for a lock and set the flag later.
        auto taken = std::make_shared<std::atomic<bool>> (false);
        // The locks are tried from a second thread because a re-entrant lock would let the
        // callback's own thread through even while it was held.
        others.emplace_back (
            [this, taken]
            {
                comm->getBulkQueueSize();
                comm->touchActiveSendEvent();
                *taken = true;
            });
        const auto until = juce::Time::getMillisecondCounterHiRes() + 5000.0;
        while (! taken->load() && juce::Time::getMillisecondCounterHiRes() < until)
            std::this_thread::yield();
        return taken->load();
    };

    // A completion marker queued behind the pull stands for "the file is
    // written": its token must not come back while the last callback runs,
    // which waits a while for it to show it if it did.
    TokenClient tokens (trees.runtime);
    std::atomic<bool> tokenBack { false }, tokenBackDuringCallback { false };

    std::vector<BulkTransferOperation::Blocks> completed;
    auto pull = makePull (completed);
    std::vector<std::vector<juce::uint8>> arrived;
    std::atomic<int> lockedCallbacks { 0 };
    // arrived and others have no lock of their own: the callbacks fill them, and the test touches
    // them only after its wait for the link to go idle.
    pull.onBlock = [&] (const std::vector<juce::uint8>& block)
    {
        arrived.push_back (block);
        lockedCallbacks += locksAreFree() ? 0 : 1;
    };
    pull.onComplete = [&] (BulkTransferOperation::Blocks blocks)
    {
        lockedCallbacks += locksAreFree() ? 0 : 1;
        // When all is well the token doesn't come and this waits the full half second, giving a
        // marker that wrongly overtook the callback time to show itself.
        const auto until = juce::Time::getMillisecondCounterHiRes() + 500.0;
        while (! tokenBack.load() && juce::Time::getMillisecondCounterHiRes() < until)
            std::this_thread::yield();
        tokenBackDuringCallback = tokenBack.load();
        completed.push_back (blocks);
    };
    comm->initBulkTransfer (pull, Comm::QueuePlacement::back, nullptr, nullptr, "blockwisePull");
    // Has to come after initBulkTransfer, so that the marker is queued behind the pull.
    tokens.request (77);
    const bool idle = MessageLoopWait::until (
        [&]
        {
            // Passes the arrival of the token on through an atomic, so the callback never looks at
            // tokens.heard itself.
            tokenBack = ! tokens.heard.empty();
            return tokenBack.load() && comm->getBulkOperationCount() == 0 && ! comm->isSendBusy();
        },
        20000);
    // Joined before the assertion below, which leaves the test on failure: destroying a
    // std::thread that is still joinable ends the whole program.
    for (auto& other : others)
        other.join();
    ASSERT_TRUE (idle);

    EXPECT_EQ (lockedCallbacks.load(), 0);
    EXPECT_FALSE (tokenBackDuringCallback.load());
    EXPECT_EQ (tokens.heard, std::vector<juce::int64> { 77 });
    ASSERT_EQ (completed.size(), 1u);
    EXPECT_TRUE (completed[0].empty()) << "a pull that hands its blocks on keeps none";
    // The length's block (empty once the length is taken off), then the parts.
    ASSERT_EQ (arrived.size(), 4u);
    EXPECT_TRUE (arrived[0].empty());
    std::vector<juce::uint8> joined;
    for (size_t i = 1; i < arrived.size(); ++i)
        joined.insert (joined.end(), arrived[i].begin(), arrived[i].end());
    EXPECT_EQ (joined, file);
}
