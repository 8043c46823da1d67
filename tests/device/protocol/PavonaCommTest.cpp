/*
 * Drives the command layer by writing properties of the device state, then checks what a simulated
 * instrument received, what came back into the state and what was logged. Short commands are
 * compared as whole payloads, while file contents and listings travel as bulk blocks whose
 * eight-byte header gives length and offset. Replies arrive asynchronously, so the tests run the
 * message loop until a condition holds, and let it settle for a while where they must show that
 * nothing more happens. Failure tests also check that local files stay intact and that later
 * commands still get through.
 */
#include "support/PavonaCommFixture.h"

#include "content/library/PresetEntry.h"

#include "support/LogLineRecorder.h"

#include <atomic>
#include <functional>
#include <random>

namespace
{
using P = LumoDeviceProperties;
using Bytes = std::vector<juce::uint8>;

/** A string in its zero-padded 128-byte field. */
Bytes field (const std::string& s)
{
    Bytes b (s.begin(), s.end());
    // A string of exactly 128 bytes fills the field and leaves no zero at its end.
    b.resize (128, 0);
    return b;
}

Bytes concat (std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const auto& p : parts)
        all.insert (all.end(), p.begin(), p.end());
    return all;
}

/** One property write and the one message it must put on the wire. */
struct WireCase
{
    const char* name;
    // Takes the fixture as an argument, so the table can be built without one and a case can
    // prepare state before its write.
    std::function<void (PavonaCommFixture&)> write;
    Bytes payload; // message type, group, parameter (big-endian), data
};

std::vector<WireCase> wireCases()
{
    // The cases copy these strings into their callbacks, which run after this function has
    // returned.
    const std::string name128 (128, 'n');
    const std::string lead20 = "lead_preset_20b.xyzw";
    // In these payloads type 3 gives a command and type 2 asks for a value. Names are separated by
    // | in the property, and each gets its own field on the wire: "/a|b|/c|d" becomes 4 + 4 * 128
    // = 516 bytes. A slot is sent as one byte, so 300 (0x12C) goes out as 0x2C.
    return {
        { "close", [] (PavonaCommFixture& f) { f.write (P::FileClosePropertyId, 0); }, { 3, 9, 0, 2 } },
        { "open for write",
          [] (PavonaCommFixture& f) { f.write (P::FileOpenForWritePropertyId, "/Songs|abcdefg.txt"); },
          concat ({ { 3, 9, 0, 1 }, field ("/Songs"), field ("abcdefg.txt") }) },
        { "open for read without a name",
          [] (PavonaCommFixture& f) { f.write (P::FileOpenForReadPropertyId, "/Songs"); },
          concat ({ { 3, 9, 0, 0 }, field ("/Songs"), field ("") }) },
        { "delete file",
          [] (PavonaCommFixture& f) { f.write (P::FileDeleteFilePropertyId, "/Presets/Drum|kick_13_bytes"); },
          concat ({ { 3, 9, 0, 3 }, field ("/Presets/Drum"), field ("kick_13_bytes") }) },
        { "a 128-byte name fills its field with no terminator",
          [name128] (PavonaCommFixture& f)
          { f.write (P::FileDeleteFilePropertyId, juce::String ("/Songs|") + name128); },
          concat ({ { 3, 9, 0, 3 }, field ("/Songs"), Bytes (name128.begin(), name128.end()) }) },
        { "rename file", [] (PavonaCommFixture& f) { f.write (P::FileRenameFilePropertyId, "/a|b|/c|d"); },
          concat ({ { 3, 9, 0, 4 }, field ("/a"), field ("b"), field ("/c"), field ("d") }) },
        { "copy file", [] (PavonaCommFixture& f) { f.write (P::FileCopyFilePropertyId, "/a|b|/c|d"); },
          concat ({ { 3, 9, 0, 5 }, field ("/a"), field ("b"), field ("/c"), field ("d") }) },
        { "get CRC", [] (PavonaCommFixture& f) { f.write (P::FileGetFileCrcPropertyId, "/Songs|x"); },
          concat ({ { 2, 9, 0, 6 }, field ("/Songs"), field ("x") }) },
        { "create folder",
          [] (PavonaCommFixture& f) { f.write (P::FileCreateDirectoryPropertyId, "/SamplePools/User"); },
          concat ({ { 3, 9, 0, 8 }, field ("/SamplePools/User") }) },
        { "delete folder, a 2-byte path",
          [] (PavonaCommFixture& f) { f.write (P::FileDeleteDirectoryPropertyId, "/x"); },
          concat ({ { 3, 9, 0, 9 }, field ("/x") }) },
        { "an empty path is an all-zero field",
          [] (PavonaCommFixture& f) { f.write (P::FileDeleteDirectoryPropertyId, ""); },
          concat ({ { 3, 9, 0, 9 }, field ("") }) },
        { "rename folder", [] (PavonaCommFixture& f) { f.write (P::FileRenameDirectoryPropertyId, "/old|/new"); },
          concat ({ { 3, 9, 0, 10 }, field ("/old"), field ("/new") }) },
        { "select a chord preset slot",
          [] (PavonaCommFixture& f) { f.write (P::SelectChordPresetSlotPropertyId, 1); },
          { 3, 3, 0, 35, 1 } },
        { "song slot 300 is cut to 0x2C",
          [] (PavonaCommFixture& f) { f.write (P::SetSelectedSongSlotPropertyId, 300); },
          { 3, 3, 0, 37, 0x2C } },
        { "assign a lead preset to slot 1",
          [lead20] (PavonaCommFixture& f)
          {
              // The message carries the file name held for the slot as well as the slot number.
              // The name therefore has to be in the tree before the property is written.
              f.state()
                  .loadedPresets.valueTree.getChildWithName ("LeadLoadedPresets")
                  .getChild (1)
                  .setProperty ("PresetFilenameProperty", juce::String (lead20), nullptr);
              f.write (P::AssignLeadPresetToSlotPropertyId, 1);
          },
          concat ({ { 3, 3, 0, 41 }, field (lead20), { 1 } }) },
        { "assign an empty song slot 0", [] (PavonaCommFixture& f) { f.write (P::AssignSongToSlotPropertyId, 0); },
          concat ({ { 3, 3, 0, 42 }, field (""), { 0 } }) },
        { "song counter request",
          [] (PavonaCommFixture& f) { f.state().toggleValue (P::RequestSongDirWriteCounterPropertyId, false); },
          { 2, 3, 0, 45 } },
        { "preset counter request",
          [] (PavonaCommFixture& f) { f.state().requestPresetDirWriteCounter(); },
          { 2, 3, 0, 44 } },
        { "sample pool counter request",
          [] (PavonaCommFixture& f) { f.state().requestSamplePoolDirWriteCounter(); },
          { 2, 3, 0, 46 } },
    };
}

/** The requests of the file group and of the slot and counter parameters. */
std::vector<SimulatedInstrument::Request> fileAndSlotRequests (const SimulatedInstrument& instrument)
{
    // Leaves out other traffic, such as requests of other groups. Using the distinct requests
    // keeps a resend of the same message from being taken for a second command.
    std::vector<SimulatedInstrument::Request> found;
    for (const auto& r : instrument.getDistinctRequests())
        if (r.group() == 9 || (r.group() == 3 && r.parameter() >= 33 && r.parameter() <= 46))
            found.push_back (r);
    return found;
}

Bytes randomBytes (size_t count, unsigned seed)
{
    // A fixed seed gives the same bytes in each run, so a failure can be repeated.
    std::mt19937 random (seed);
    Bytes bytes (count);
    for (auto& b : bytes)
        b = (juce::uint8) random();
    return bytes;
}

juce::String base64Of (const Bytes& bytes)
{
    // File contents are handed over through a string property, so binary data has to be turned
    // into text first.
    return juce::Base64::toBase64 (bytes.data(), bytes.size());
}

/** The 8-byte header of a block: payload length and file offset. */
std::pair<juce::uint32, juce::uint32> headerOf (const std::vector<uint8_t>& block)
{
    // Reads four bytes, lowest first: F8 01 00 00 gives 504.
    const auto u32 = [&block] (size_t at)
    {
        return (juce::uint32) block[at] | ((juce::uint32) block[at + 1] << 8) | ((juce::uint32) block[at + 2] << 16) |
               ((juce::uint32) block[at + 3] << 24);
    };
    // The size is tested before any byte is read. A block too short for a header gives two zeros,
    // the same result as a header of zeros.
    return block.size() < 8 ? std::make_pair (0u, 0u) : std::make_pair (u32 (0), u32 (4));
}

/** Asks the instrument for a file into a local path: open, target, read, close. */
void askToRead (PavonaCommFixture& test, const juce::String& pair, const juce::File& local)
{
    // The order matters: the local path has to be known before the read starts, and the close has
    // to follow the read.
    test.write (P::FileOpenForReadPropertyId, pair);
    test.write (P::FileReadSetLocalFilePropertyId, local.getFullPathName());
    test.write (P::FileReadPropertyId, 0);
    test.write (P::FileClosePropertyId, 0);
}
} // namespace

//==============================================================================
TEST_F (PavonaCommFixture, EveryFileSlotAndCounterCommandGoesOnTheWireWithItsExactBytes)
{
    // The record announces a first write of a value into a missing property
    // twice (it is set, then announced as unchanged); the slot properties get
    // a value first, while nothing is sent, so that each case is one write.
    start();
    // 5 is none of the values the cases write to these properties (0, 1 and 300), so each case is
    // a real change.
    for (const auto* id : { &P::AssignSongToSlotPropertyId, &P::SetSelectedSongSlotPropertyId,
                            &P::SelectChordPresetSlotPropertyId, &P::AssignLeadPresetToSlotPropertyId })
        write (*id, 5);
    ASSERT_TRUE (comm->connectOverSerial (instrument.getPortPath()));
    for (const auto& c : wireCases())
    {
        SCOPED_TRACE (c.name);
        // A resend of the previous command may still be on its way while its
        // acknowledgement is late: start each case from an idle link.
        ASSERT_TRUE (
            MessageLoopWait::until ([&] { return comm->getSendQueueSize() == 0 && ! comm->isSendBusy(); }, 10000));
        settle (50);
        instrument.clearRecord();
        c.write (*this);
        ASSERT_TRUE (MessageLoopWait::until ([&] { return ! fileAndSlotRequests (instrument).empty(); }, 10000));
        // The wait above ends at the first matching message. This pause gives an unwanted second
        // one time to arrive before the count is checked.
        settle (100);
        const auto sent = fileAndSlotRequests (instrument);
        juce::String all;
        // Text for the failure message only: each message with its arrival time, its sequence
        // number and at most its first 8 payload bytes.
        for (const auto& r : instrument.getRequests())
            all << juce::String (r.receivedAtMs) << " seq " << (int) r.sequence << ": "
                << juce::String::toHexString (r.payload.data(), juce::jmin (8, (int) r.payload.size())) << "\n";
        ASSERT_EQ (sent.size(), 1u) << all;
        EXPECT_EQ (sent[0].payload, c.payload);
    }
}

TEST_F (PavonaCommFixture, EveryWriteOfCloseSendsOneCloseAndTheCommandsKeepTheirOrder)
{
    startAndConnect();
    write (P::FileOpenForWritePropertyId, juce::String ("/Songs|a.nuvrasong"));
    write (P::FileClosePropertyId, 0);
    // The property already holds 0, so this write changes no value, yet it has to send a close of
    // its own.
    write (P::FileClosePropertyId, 0);
    // Waits for both closes. The list below takes any parameter of the file group, so the open has
    // to appear in it ahead of them.
    ASSERT_TRUE (waitForRequests (3, 9, 2, 2));

    const auto sent = requestsOf (3, 9, -1);
    ASSERT_EQ (sent.size(), 3u);
    EXPECT_EQ (sent[0].parameter(), 1);
    EXPECT_EQ (sent[1].parameter(), 2);
    EXPECT_EQ (sent[2].parameter(), 2);
}

TEST_F (PavonaCommFixture, ANameLongerThanItsFieldIsRefusedAndNothingIsQueued)
{
    LogLineRecorder log;
    startAndConnect();
    const juce::String name129 = juce::String::repeatedString ("n", 129);

    write (P::FileDeleteFilePropertyId, "/Songs|" + name129);
    // The slash counts too: 1 + 128 = 129 bytes, one more than the field holds.
    write (P::FileListDirectoryPropertyId, "/" + juce::String::repeatedString ("p", 128));
    write (P::FileClosePropertyId, 0); // sent after the refused ones: nothing queued before it

    ASSERT_TRUE (waitForRequests (3, 9, 2, 1));
    EXPECT_TRUE (requestsOf (3, 9, 3).empty());
    // A listing is asked for by a bulk pull, not by a message of the file group, so its absence
    // has to be checked here.
    EXPECT_TRUE (bulk.getPullRequests().empty());
    EXPECT_TRUE (MessageLoopWait::until ([&] { return generalErrors.load() >= 2; }, 5000));
    EXPECT_EQ (log.count ("ERROR --- kFileDeleteFile refused: a name of 129 bytes does not fit its 128-byte field"), 1);
    EXPECT_EQ (log.count ("ERROR --- queueFileListDirectory refused: a name of 129 bytes"), 1);
}

TEST_F (PavonaCommFixture, RefusedCommandsReportTheirNamesAndTheQueueGoesOn)
{
    LogLineRecorder log;
    startAndConnect();

    write (P::FileCreateDirectoryPropertyId, juce::String ("/Songs")); // exists already
    // 99 is not a known file command. It shows how a command without a name is reported, as
    // "<unknown> (99)".
    comm->queueFileSetOperation ({}, 99, nullptr);
    write (P::FileGetFileCrcPropertyId, juce::String ("/Songs|missing"));
    write (P::FileClosePropertyId, 0);

    // One critical error is awaited for each of the four commands: the folder that exists, the
    // unknown command, the missing file and the close with no file open. The last one also shows
    // that the earlier refusals did not stop the queue.
    ASSERT_TRUE (MessageLoopWait::until ([&] { return criticalErrors.load() >= 4; }, 10000));
    EXPECT_EQ (log.count ("[comms error: (kFileCreateDirectory) received ack with error (kErrorFileFileExists) ]"), 1);
    EXPECT_EQ (log.count ("[critical comms error: kFileCreateDirectory failed ]"), 1);
    EXPECT_EQ (log.count ("queueFileSetOperation - kGroupFile/<unknown> (99)"), 1);
    EXPECT_EQ (log.count ("[critical comms error: <unknown> (99) failed ]"), 1);
    EXPECT_EQ (log.count ("[critical comms error: queueFileGetOperation failed ]"), 1);
    EXPECT_EQ (log.count ("[comms error: (kFileClose) received ack with error (kErrorFileNoOpenFile) ]"), 1);
}

TEST_F (PavonaCommFixture, TheCrcReplyIsLogged)
{
    LogLineRecorder log;
    // The digits 1 to 9 are the customary check input for CRCs, and 0xbb3d is the CRC-16/ARC value
    // for them.
    files.addFile ("/Songs", "s.nuvrasong", { '1', '2', '3', '4', '5', '6', '7', '8', '9' });
    startAndConnect();
    write (P::FileGetFileCrcPropertyId, juce::String ("/Songs|s.nuvrasong"));
    EXPECT_TRUE (MessageLoopWait::until ([&] { return log.count ("received crc: 0xbb3d") == 1; }, 10000));
}

TEST_F (PavonaCommFixture, WhileDisconnectedTheInstrumentReceivesNothingAndNoErrorIsReported)
{
    start();
    write (P::FileOpenForWritePropertyId, juce::String ("/Songs|a.nuvrasong"));
    write (P::FileClosePropertyId, 0);
    write (P::FileDeleteFilePropertyId, juce::String ("/Songs|a.nuvrasong"));
    write (P::FileGetFileCrcPropertyId, juce::String ("/Songs|a.nuvrasong"));
    write (P::FileCreateDirectoryPropertyId, juce::String ("/SamplePools/User"));
    write (P::SelectBassPresetSlotPropertyId, 1);
    write (P::AssignSongToSlotPropertyId, 0);
    state().requestSongDirWriteCounter();
    state().requestPresetDirWriteCounter();
    // Nothing is expected, so there is no condition to wait for; the pause gives a stray message
    // or error time to show up.
    settle();

    EXPECT_EQ (instrument.getRequestCount(), 0u);
    EXPECT_EQ (generalErrors.load(), 0);
    EXPECT_EQ (criticalErrors.load(), 0);
}

//==============================================================================
TEST_F (PavonaCommFixture, AFileWrittenAndReadBackIsEqualWithItsBlockHeaders)
{
    startAndConnect();
    const auto bytes = randomBytes (1200, 17);
    // This only makes up an unused name and creates no file, so the size awaited below can only
    // come from the finished read.
    const auto local = juce::File::createTempFile ("read-back");

    write (P::FileOpenForWritePropertyId, juce::String ("/Songs|a.nuvrasong"));
    write (P::FileWritePropertyId, base64Of (bytes));
    write (P::FileClosePropertyId, 0);
    askToRead (*this, "/Songs|a.nuvrasong", local);

    ASSERT_TRUE (MessageLoopWait::until ([&] { return local.getSize() == 1200; }, 20000));
    juce::MemoryBlock read;
    ASSERT_TRUE (local.loadFileAsData (read));
    // The local copy is compared with the original and so is the instrument's file, which tells an
    // error in writing from one in reading.
    EXPECT_EQ (Bytes ((const juce::uint8*) read.getData(), (const juce::uint8*) read.getData() + read.getSize()),
               bytes);
    EXPECT_EQ (files.getFile ("/Songs", "a.nuvrasong"), bytes);

    std::vector<std::pair<juce::uint32, juce::uint32>> pushed, asked;
    for (const auto& block : bulk.getPushedBlocks())
    {
        EXPECT_EQ (block.blobType, TYPE_FILE_TRANSFER);
        pushed.push_back (headerOf (block.bytes));
    }
    for (const auto& block : bulk.getPullRequests())
        asked.push_back (headerOf (block.bytes));
    using H = std::vector<std::pair<juce::uint32, juce::uint32>>;
    // Written blocks carry up to 504 bytes: 504 + 504 + 192 = 1200. A read first sends a header of
    // zeros to learn the size, then asks for pieces of up to 502 bytes: 502 + 502 + 196 = 1200.
    // Each offset is the sum of the lengths before it.
    EXPECT_EQ (pushed, (H { { 504, 0 }, { 504, 504 }, { 192, 1008 } }));
    EXPECT_EQ (asked, (H { { 0, 0 }, { 502, 0 }, { 502, 502 }, { 196, 1004 } }));
    // One close belongs to the write and one to the read.
    EXPECT_TRUE (MessageLoopWait::until ([&] { return requestsOf (3, 9, 2).size() == 2; }, 10000));
    EXPECT_EQ (criticalErrors.load(), 0);
    local.deleteFile();
}

TEST_F (PavonaCommFixture, BlockBoundariesOfWrites)
{
    startAndConnect();
    using H = std::vector<std::pair<juce::uint32, juce::uint32>>;
    // An empty file still sends one block with length 0. 504 bytes fill one block exactly, and 505
    // leave a single byte for a second block at offset 504.
    const std::pair<size_t, H> cases[] = { { 0, { { 0, 0 } } },
                                           { 504, { { 504, 0 } } },
                                           { 505, { { 504, 0 }, { 1, 504 } } } };
    size_t blocksBefore = 0;
    for (const auto& [size, expected] : cases)
    {
        SCOPED_TRACE (size);
        write (P::FileOpenForWritePropertyId, juce::String ("/Songs|b.nuvrasong"));
        write (P::FileWritePropertyId, base64Of (randomBytes (size, 3)));
        // The endpoint's record grows over all cases, so the expected count starts from the blocks
        // of the earlier ones. It is computed in the capture because a lambda can't capture a
        // structured binding directly before C++20.
        ASSERT_TRUE (MessageLoopWait::until (
            [&, blocksExpected = blocksBefore + expected.size()]
            { return bulk.getPushedBlocks().size() == blocksExpected && comm->getBulkQueueSize() == 0; },
            10000));
        H headers;
        const auto blocks = bulk.getPushedBlocks();
        for (size_t i = blocksBefore; i < blocks.size(); ++i)
            headers.push_back (headerOf (blocks[i].bytes));
        EXPECT_EQ (headers, expected);
        EXPECT_EQ (files.getFile ("/Songs", "b.nuvrasong")->size(), size);
        blocksBefore = blocks.size();
        write (P::FileClosePropertyId, 0);
    }
}

TEST_F (PavonaCommFixture, AnEmptyAnswerToAReadKeepsTheLocalCopyAndIsLogged)
{
    LogLineRecorder log;
    files.addFile ("/Songs", "empty.nuvrasong", {});
    startAndConnect();
    const auto local = juce::File::createTempFile ("kept");
    ASSERT_TRUE (local.replaceWithText ("local copy"));

    askToRead (*this, "/Songs|empty.nuvrasong", local);

    // This line is logged even when no data came, so it marks the end of the read and not its
    // success.
    ASSERT_TRUE (
        MessageLoopWait::until ([&] { return log.count ("got the data for " + local.getFullPathName()) == 1; }, 10000));
    EXPECT_EQ (log.count ("ERROR --- queueFileRead - the instrument sent no data for " + local.getFullPathName() +
                          "; the local file is kept"),
               1);
    EXPECT_EQ (bulk.getPullRequests().size(), 1u) << "a size of 0 asks for no pieces";
    EXPECT_EQ (local.loadFileAsString(), "local copy");
    local.deleteFile();
}

TEST_F (PavonaCommFixture, AReadThatFailsPartWayLeavesTheLocalFileAsItWas)
{
    files.addFile ("/Songs", "long.nuvrasong", randomBytes (1200, 11));
    startAndConnect();
    // The first block and the first part are ready; the second part fails.
    auto statuses = std::make_shared<std::atomic<int>> (0);
    // The counter goes 0, 1, 2: the first two status requests are answered with 2 for ready, the
    // third with 1 for failed. The handler shares ownership of the counter, so it stays valid for
    // as long as the handler is installed.
    instrument.setHandler (SimulatedInstrument::typeGet, 1, SimulatedBulkEndpoint::txStatusParameter,
                           [statuses] (SimulatedInstrument& s, const SimulatedInstrument::Request& r) {
                               s.sendGetReply (r, 1, SimulatedBulkEndpoint::txStatusParameter,
                                               { (uint8_t) ((*statuses)++ < 2 ? 2 : 1) });
                           });
    // A folder of its own, so that counting its files shows whether a partial file was left
    // behind.
    const auto folder = juce::File::createTempFile ("part-way");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto local = folder.getChildFile ("long.nuvrasong");
    ASSERT_TRUE (local.replaceWithText ("local copy"));

    askToRead (*this, "/Songs|long.nuvrasong", local);
    // All three have to be idle, as a bulk transfer can be waiting between two messages while the
    // send queue is empty.
    ASSERT_TRUE (MessageLoopWait::until (
        [this] { return comm->getSendQueueSize() == 0 && ! comm->isSendBusy() && comm->getBulkQueueSize() == 0; },
        20000));

    // Exactly three status requests: after the failed one, the read asks for no further part.
    EXPECT_EQ (statuses->load(), 3);
    EXPECT_EQ (local.loadFileAsString(), "local copy");
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 1) << "no part of the read is left beside it";
    EXPECT_TRUE (CommProperties::getCriticalCommsErrors().contains ("queueGetTxStatus -> txStatus == TX_OP_FAILED"));
    folder.deleteRecursively();
}

TEST_F (PavonaCommFixture, AReadThatEndsShortOfItsAnnouncedLengthKeepsTheLocalFile)
{
    LogLineRecorder log;
    startAndConnect();
    // 1200 bytes announced; the parts past the first 600 come back empty.
    bulk.setPullSource (
        [] (const SimulatedBulkEndpoint::Block& request)
        {
            const auto& b = request.bytes;
            // Two bytes of the length and three of the offset are enough, as the values here stay
            // below 65536.
            const auto length = (uint32_t) (b[0] | (b[1] << 8));
            const auto offset = (uint32_t) (b[4] | (b[5] << 8) | (b[6] << 16));
            const auto le = [] (std::vector<uint8_t>& out, uint32_t v)
            {
                for (int shift = 0; shift < 32; shift += 8)
                    out.push_back ((uint8_t) (v >> shift));
            };
            std::vector<uint8_t> answer;
            // A header of zeros asks for the size. The answer is 1200 in four bytes, followed by
            // eight zero bytes.
            if (length == 0 && offset == 0)
            {
                le (answer, 1200);
                answer.resize (answer.size() + 8, 0);
                return answer;
            }
            // Of the pieces asked for, 502 at offset 0 comes in full, 502 at offset 502 brings 600
            // - 502 = 98, and 196 at offset 1004 brings none. The test of the offset comes first
            // because the unsigned subtraction would wrap past 600.
            const auto count = offset < 600 ? std::min<uint32_t> (length, 600 - offset) : 0;
            le (answer, count);
            le (answer, offset);
            answer.resize (answer.size() + count, 'x');
            return answer;
        });
    const auto folder = juce::File::createTempFile ("short");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto local = folder.getChildFile ("short.nuvrasong");
    ASSERT_TRUE (local.replaceWithText ("local copy"));

    askToRead (*this, "/Songs|short.nuvrasong", local);
    ASSERT_TRUE (
        MessageLoopWait::until ([&] { return log.count ("got the data for " + local.getFullPathName()) == 1; }, 20000));

    EXPECT_EQ (log.count ("ERROR --- queueFileRead - the read of " + local.getFullPathName() +
                          " brought 600 of the 1200 bytes announced; the local file is kept"),
               1);
    EXPECT_EQ (local.loadFileAsString(), "local copy");
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 1) << "no part of the read is left beside it";
    folder.deleteRecursively();
}

//==============================================================================
namespace
{
/** What the observer hears of listings: each data write with the path read at that moment. */
struct ListingRecorder
{
    explicit ListingRecorder (LumoDeviceProperties& state)
    {
        // The callback keeps pointers to this recorder and to the state, so the recorder must stay
        // alive and in place while listings can arrive.
        state.onFileListDirectoryData = [this, &state] (juce::String data)
        {
            EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
            // The path is read when the data is announced. It matches only if the layer has stored
            // the listing's path before its data.
            heard.emplace_back (state.valueTree[P::FileListDirectoryPathPropertyId].toString(), data);
        };
    }
    std::vector<std::pair<juce::String, juce::String>> heard;
};
} // namespace

TEST_F (PavonaCommFixture, ListingRecordsGiveExactlyTheListingText)
{
    LogLineRecorder log;
    using F = SimulatedFileSystem;
    // Seven records, of which four reach the text. 0x0C has bits 2 and 3 set, so "d" is a hidden
    // system file. The name with a space and the name ".." are dropped with a log line each.
    auto records = concat ({ F::makeRecord ("Presets", 0x01, 0), F::makeRecord ("b.nuvrapreset", 0x12, 65535),
                             F::makeRecord ("c.nuvrapreset", 0x10, 291), F::makeRecord ("d", 0x0C, 7),
                             F::makeRecord ("bad name.wav", 0x10, 1), F::makeRecord ("..", 0x01, 0),
                             F::makeRecord ("cut", 0x10, 5) });
    // The record of "cut" has 3 + 5 = 8 bytes; without its last two, the 6 named in the log
    // remain.
    records.resize (records.size() - 2); // the last record loses its number
    files.setRawListing ("/Songs", records);
    startAndConnect();
    ListingRecorder recorder (state());

    state().doFileListDirectory ("/Songs");
    ASSERT_TRUE (MessageLoopWait::until ([&] { return recorder.heard.size() == 1; }, 10000));
    EXPECT_EQ (recorder.heard[0].first, "/Songs");
    EXPECT_EQ (recorder.heard[0].second, "Presets  DIR 0\r\n"
                                         "b.nuvrapreset  FILE  READONLY  ARCHIVE 65535\r\n"
                                         "c.nuvrapreset  FILE  ARCHIVE 291\r\n"
                                         "d  FILE  HIDDEN  SYSTEM 7\r\n");
    EXPECT_EQ (log.count ("dropped a listing entry with the name \"bad name.wav\""), 1);
    EXPECT_EQ (log.count ("dropped a listing entry with the name \"..\""), 1);
    EXPECT_EQ (log.count ("dropped a listing record cut short (6 bytes) in /Songs"), 1);

    // The listing request block: an empty header and the path's field.
    const auto requests = bulk.getPullRequests();
    ASSERT_FALSE (requests.empty());
    EXPECT_EQ (requests[0].blobType, TYPE_DIRECTORY_LS);
    // 8 zero bytes and the 128 of the path make a request of 136 bytes.
    EXPECT_EQ (requests[0].bytes, concat ({ Bytes (8, 0), field ("/Songs") }));
}

TEST_F (PavonaCommFixture, AnEmptyFolderListedTwiceIsHeardTwice)
{
    startAndConnect();
    ListingRecorder recorder (state());
    state().doFileListDirectory ("/Presets/Lead");
    // The second listing brings the same path and the same empty text. It has to be announced all
    // the same, or whoever asked could not tell that the answer had come.
    state().doFileListDirectory ("/Presets/Lead");
    ASSERT_TRUE (MessageLoopWait::until ([&] { return recorder.heard.size() == 2; }, 10000));
    for (const auto& [path, data] : recorder.heard)
    {
        EXPECT_EQ (path, "/Presets/Lead");
        EXPECT_EQ (data, "");
    }
}

TEST_F (PavonaCommFixture, AListingOfTheInstrumentsFolderNamesItsFilesWithTheirCrcs)
{
    const Bytes song { 'a', 'b', 'c' };
    files.addFile ("/Songs", "one.nuvrasong", song);
    files.addFolder ("/Songs/Sub");
    startAndConnect();
    ListingRecorder recorder (state());
    state().doFileListDirectory ("/Songs");
    ASSERT_TRUE (MessageLoopWait::until ([&] { return recorder.heard.size() == 1; }, 10000));
    // The folder comes first although the file was added before it. Its number is 0, while a
    // file's number is its CRC in decimal.
    EXPECT_EQ (recorder.heard[0].second, "Sub  DIR 0\r\none.nuvrasong  FILE  ARCHIVE " +
                                             juce::String (SimulatedFileSystem::crcOf (song)) + "\r\n");
}

//==============================================================================
TEST_F (PavonaCommFixture, CounterRepliesReachOtherRecordsOnlyWhenTheyChange)
{
    startAndConnect();
    std::vector<int> songCounters, presetCounters;
    state().onSongDirWriteCounter = [&] (int v) { songCounters.push_back (v); };
    state().onPresetDirWriteCounter = [&] (int v) { presetCounters.push_back (v); };

    files.setCounter (SimulatedFileSystem::songCounterParameter, 0x2A);
    // The counter is kept as a signed int, so four bytes of 0xFF are heard as -1.
    files.setCounter (SimulatedFileSystem::presetCounterParameter, 0xFFFFFFFF);
    state().requestSongDirWriteCounter();
    // The second request goes out as well, but its reply brings 42 again, so the observer hears
    // the value once.
    state().requestSongDirWriteCounter();
    state().requestPresetDirWriteCounter();
    ASSERT_TRUE (waitForRequests (2, 3, 44, 1));
    ASSERT_TRUE (MessageLoopWait::until ([&] { return ! presetCounters.empty(); }, 10000));
    // The preset value may be heard before a repeated announcement would be; the pause gives one
    // time to come.
    settle (200);

    EXPECT_EQ (requestsOf (2, 3, 45).size(), 2u);
    EXPECT_EQ (songCounters, std::vector<int> { 42 });
    EXPECT_EQ (presetCounters, std::vector<int> { -1 });
    EXPECT_EQ ((int) state().valueTree[P::SongDirWriteCounterPropertyId], 42);
}

TEST_F (PavonaCommFixture, ACounterReplyShorterThanSevenBytesIsDroppedAndLogged)
{
    LogLineRecorder log;
    // A full reply has seven bytes: group, two for the parameter and four for the value. This one
    // has six. Its value bytes would read as 42 if the fourth were taken as 0, so the last check
    // shows that the short value was not stored.
    instrument.setHandler (SimulatedInstrument::typeGet, 3, 45,
                           [] (SimulatedInstrument& s, const SimulatedInstrument::Request& r) {
                               s.sendGetReply (r, 3, 45, { 0x2A, 0, 0 });
                           });
    startAndConnect();
    int heard = 0;
    state().onSongDirWriteCounter = [&] (int) { ++heard; };
    state().requestSongDirWriteCounter();
    ASSERT_TRUE (MessageLoopWait::until (
        [&] { return log.count ("reply of group 3 parameter 45 carries 3 value bytes of 4; ignored") == 1; }, 10000));
    settle (200);
    EXPECT_EQ (heard, 0);
    EXPECT_NE ((int) state().valueTree[P::SongDirWriteCounterPropertyId], 42);
}

TEST_F (PavonaCommFixture, ActivatingAPresetAssignsThenSelectsItsSlot)
{
    startAndConnect();
    const PresetEntry warm (
        juce::ValueTree (PresetEntry::PresetEntryId).setProperty (MediaEntry::nameId, "Warm", nullptr));
    state().activatePreset (LumoMode::Bass, warm, "Warm_0123.nuvrapreset");
    // Activating the same preset again has to send both commands again, although nothing about the
    // slot has changed.
    state().activatePreset (LumoMode::Bass, warm, "Warm_0123.nuvrapreset");
    ASSERT_TRUE (MessageLoopWait::until ([&] { return files.getSlotCommands().size() == 4; }, 10000));
    const auto commands = files.getSlotCommands();
    // Each step looks at one pair. The assign (39) carries the file name and has to come before
    // the select (34), which names only the slot.
    for (int i = 0; i < 4; i += 2)
    {
        EXPECT_EQ (commands[(size_t) i].parameter, 39);
        EXPECT_EQ (commands[(size_t) i].fileName, "Warm_0123.nuvrapreset");
        EXPECT_EQ (commands[(size_t) i].slot, 1);
        EXPECT_EQ (commands[(size_t) i + 1].parameter, 34);
        EXPECT_EQ (commands[(size_t) i + 1].slot, 1);
    }
}

TEST_F (PavonaCommFixture, AFileSentWhileDisconnectedFailsAndTheNextListingIsItsOwnFolders)
{
    files.addFile ("/Presets/Lead", "two.nuvrapreset", { 'b' });
    startAndConnect();
    // The link goes down after a successful connection, so the layer has an open session behind it
    // when the transfer is queued.
    ASSERT_TRUE (comm->dropLink());

    // The file's data is queued as a bulk transfer while no instrument is there.
    write (P::FileWritePropertyId, base64Of (randomBytes (700, 5)));
    ASSERT_TRUE (comm->connectOverSerial (instrument.getPortPath()));
    // The failed transfer has to leave the bulk queue before the listing starts; left at its head,
    // it could take the listing's answer.
    ASSERT_TRUE (MessageLoopWait::until (
        [this] { return comm->getSendQueueSize() == 0 && ! comm->isSendBusy() && comm->getBulkQueueSize() == 0; },
        10000));
    EXPECT_TRUE (CommProperties::getCriticalCommsErrors().contains (
        "queueBulkTransfer - done_error - command reported an error"));

    ListingRecorder recorder (state());
    state().doFileListDirectory ("/Presets/Lead");
    ASSERT_TRUE (MessageLoopWait::until ([&] { return recorder.heard.size() == 1; }, 10000));
    EXPECT_EQ (recorder.heard[0].first, "/Presets/Lead");
    EXPECT_EQ (recorder.heard[0].second,
               "two.nuvrapreset  FILE  ARCHIVE " + juce::String (SimulatedFileSystem::crcOf ({ 'b' })) + "\r\n");
    // The file's data was given up and not kept for sending after the reconnection.
    EXPECT_TRUE (bulk.getPushedBlocks().empty());
}
