#include "device/link/CommLinkFixture.h"

#include "support/LogLineRecorder.h"

#include <optional>

using Request = SimulatedInstrument::Request;

namespace
{
std::vector<uint8_t> ackPayload (int code)
{
    return { 1, (uint8_t) (code >> 8), (uint8_t) (code & 0xff) };
}

std::vector<uint8_t> getReplyPayload (const Request& r, std::vector<uint8_t> value = { 1 })
{
    std::vector<uint8_t> payload;
    payload.reserve (4 + value.size());
    for (int b : { 2, r.group(), r.parameter() >> 8, r.parameter() & 0xff })
        payload.push_back ((uint8_t) b);
    for (auto b : value)
        payload.push_back (b);
    return payload;
}
} // namespace

using CommRepliesTest = CommLinkFixture;

TEST_F (CommRepliesTest, AnErrorAcknowledgementFailsTheCommandAndReportsItByName)
{
    start();
    std::atomic<int> failures { 0 };
    std::atomic<int> heardReports { 0 };
    ListeningRecord listener (trees.runtime);
    listener.onReportCommsError = [&] { ++heardReports; };

    struct Case
    {
        int code;
        const char* name;
    };
    const Case cases[] = { { 2, "kErrorInvalidParameterId" }, { 5, "<unknown> (5)" }, { 300, "<unknown> (300)" } };
    // One parameter per case, each always refused, so that a resent SET gets
    // the same answer.
    juce::uint16 parameter = 10;
    for (const auto& c : cases)
    {
        instrument.scriptAckError (SimulatedInstrument::typeSet, 7, parameter, (uint16_t) c.code, 1000);
        comm->queueSetCommand (
            "queueTempo", 7, parameter++, { 0, 99 }, nullptr, [&] { ++failures; }, Comm::IsManuallyQueued::yes);
    }
    // A command that succeeds never runs its failure callable, and the queue moves on.
    comm->queueSetCommand (
        "queueTempo", 7, 7, { 0, 98 }, nullptr, [&] { ++failures; }, Comm::IsManuallyQueued::yes);
    ASSERT_TRUE (tokens->roundTrip (1));

    EXPECT_EQ (failures.load(), 3);
    EXPECT_GE (heardReports.load(), 3);
    const auto errors = CommProperties::getCommsErrors();
    for (const auto& c : cases)
        EXPECT_TRUE (errors.contains (juce::String ("(queueTempo) received ack with error (") + c.name + ")"))
            << c.name;
}

TEST_F (CommRepliesTest, AnswersWithAnotherSequenceByteAreWaitedOutOrFailTheCommand)
{
    struct Case
    {
        const char* label;
        bool ack;
        int offset;
        bool fails;
        const char* logText;
    };
    const Case cases[] = {
        { "earlier ack", true, -1, false, "received earlier ack. expected (" },
        { "later ack", true, +1, true, "received incorrect ack. expected (" },
        { "earlier reply", false, -1, false, "received incorrect response. expected (" },
        { "later reply", false, +1, true, "received incorrect response. expected (" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        restart();
        LogLineRecorder log;
        // The instrument first answers with the wrong sequence byte, then with
        // the right one: the reply when the command still waits, else a plain
        // acknowledgement that lets the transport drop its packet.
        instrument.setHandler (SimulatedInstrument::typeGet, 7, 5,
                               [c] (SimulatedInstrument& self, const Request& r)
                               {
                                   const auto wrong = (uint8_t) (r.sequence + c.offset);
                                   self.sendFrame (wrong, r.version, c.ack ? ackPayload (0) : getReplyPayload (r));
                                   self.sendFrame (r.sequence, r.version,
                                                   c.fails ? ackPayload (0) : getReplyPayload (r));
                               });
        start();
        std::atomic<int> failures { 0 };
        comm->queueGetCommand ("queueOddAnswer", 7, 5, {}, nullptr, [&] { ++failures; });
        comm->queueGetCommand ("queueNext", 7, 1, {}, nullptr, [&] { ++failures; });
        ASSERT_TRUE (tokens->roundTrip (2));

        EXPECT_EQ (failures.load(), c.fails ? 1 : 0);
        EXPECT_EQ (comm->getReplyCount(), c.fails ? 1 : 2);
        // More than one only when a slow machine made the transport resend
        // (a late repeat of the system-info answer logs one of its own).
        const auto lines = log.matching (c.logText);
        ASSERT_GE (lines.size(), 1);
        // The system-info request had sequence byte 0, so this GET expects 1.
        const auto wanted = "expected (1), received: " + juce::String (1 + c.offset);
        juce::String line;
        for (const auto& l : lines)
            if (l.contains (wanted))
            {
                line = l;
                break;
            }
        ASSERT_TRUE (line.isNotEmpty()) << lines.joinIntoString ("\n");
        if (! c.ack)
        {
            EXPECT_TRUE (line.contains ("[queueOddAnswer (")) << line;
        }
        if (c.label == juce::String ("earlier ack"))
        {
            EXPECT_TRUE (line.endsWith ("error code: 0- > continuing to wait for correct response")) << line;
        }
    }
}

TEST_F (CommRepliesTest, ShortAndUnknownPayloadsAreIgnoredWithoutReadingPastTheirEnd)
{
    const std::vector<std::vector<uint8_t>> junk = {
        { 1 }, { 1, 0 }, { 2 }, { 2, 7 }, { 2, 7, 0 }, { 0, 1, 2, 3 }, { 3, 7, 0, 5, 1 }, { 9 },
    };
    instrument.setHandler (SimulatedInstrument::typeGet, 7, 5,
                           [junk] (SimulatedInstrument& self, const Request& r)
                           {
                               for (const auto& payload : junk)
                                   self.sendFrame (r.sequence, r.version, payload);
                               self.sendFrame (r.sequence, r.version, getReplyPayload (r));
                           });
    LogLineRecorder log;
    start();

    std::atomic<int> failures { 0 };
    comm->queueGetCommand ("queueJunk", 7, 5, {}, nullptr, [&] { ++failures; });
    ASSERT_TRUE (tokens->roundTrip (3));

    EXPECT_EQ (failures.load(), 0);
    ASSERT_EQ (comm->getReplyCount(), 1);
    EXPECT_EQ (comm->getReplies()[0], (std::vector<juce::uint8> { 7, 0, 5, 1 }));
    // Twice and three times per answer (more only after a resend).
    EXPECT_GE (log.count ("ignoring an acknowledgement of"), 2);
    EXPECT_GE (log.count ("ignoring a GET reply of"), 3);
}

TEST_F (CommRepliesTest, AValidSystemInfoReplyConnectsAndRunsTheConnectionRequests)
{
    std::vector<int> order;
    comm->onDerivedInit = [&] (TestComm& c)
    {
        c.getConnectionEventCallbacks().push_back ([&] { order.push_back (1); });
        c.getConnectionEventCallbacks().push_back ([&] { order.push_back (2); });
    };
    instrument.setGetValue (1, 1, { 2, 5, 7, 0x01, 0xF8 });

    std::vector<int> statuses;
    start (false);
    ListeningRecord listener (trees.runtime);
    listener.onConnectedStatus = [&] (CommProperties::ConnectionStatus s) { statuses.push_back (s); };

    ASSERT_TRUE (comm->connectOverSerial (instrument.getPortPath(), 10000));
    ASSERT_TRUE (tokens->roundTrip (4));

    EXPECT_EQ (comm->getCommProperties().getFirmwareVersion(), "2.5.7");
    EXPECT_EQ (comm->getMaxPayloadSize(), 496);
    EXPECT_EQ (comm->getCommsVersionInUse(), 2);
    EXPECT_EQ (comm->getCommProperties().getConnectionStatus(), CommProperties::Connected);
    EXPECT_EQ (statuses, std::vector<int> { 1 });
    EXPECT_EQ (order, (std::vector<int> { 1, 2 }));
    EXPECT_EQ (comm->getDetectionIntervalMs(), 1);
}

TEST_F (CommRepliesTest, AMalformedSystemInfoReplyIsACriticalErrorAndDoesNotConnect)
{
    struct Case
    {
        std::vector<uint8_t> value;
        const char* error;
    };
    const Case cases[] = {
        { { 2, 5, 7, 0x01 }, "Unexpected SystemInfo payload length: 4" },
        { { 2, 5, 7, 0x01, 0xF8, 0 }, "Unexpected SystemInfo payload length: 6" },
        // A size that leaves less than 16 bytes of payload, or would wrap below zero.
        { { 2, 5, 7, 0x00, 23 }, "Invalid SystemInfo payload size: 23" },
        { { 2, 5, 7, 0x00, 7 }, "Invalid SystemInfo payload size: 7" },
        { { 2, 5, 7, 0x00, 0 }, "Invalid SystemInfo payload size: 0" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.error);
        restart();
        // An instrument of the case's own on a pseudo-terminal of its own:
        // the case before left its link's resent requests and the answers to
        // them on the shared one, where this case's link would read them
        // and report them as its own.
        SimulatedSerialInstrument own;
        ASSERT_TRUE (own.isReady());
        own.setGetValue (1, 1, c.value);
        start (false);
        const auto before = CommProperties::getCriticalCommsErrors().size();

        // Read as the refusal is reported: the unanswered request times out
        // later and gives the port up, which moves the state on.
        struct AtReport
        {
            DeviceDetectionState state = DeviceDetectionState::invalid;
            int status = -1, maxPayloadSize = -1;
            juce::String firmware;
        };
        // Heard on the message thread, where the link's report arrives.
        std::optional<AtReport> atReport;
        ListeningRecord listener (trees.runtime);
        listener.onReportCriticalCommsError = [&, link = comm.get()]
        {
            if (! atReport.has_value())
                atReport =
                    AtReport { link->getDeviceDetectionState(), (int) link->getCommProperties().getConnectionStatus(),
                               link->getMaxPayloadSize(), link->getCommProperties().getFirmwareVersion() };
        };

        EXPECT_FALSE (comm->connectOverSerial (own.getPortPath(), 1000));
        // The text is listed on the link's thread at once; the report that
        // follows it reaches the record later. Waited for, else the connection
        // could go before the report arrives, taking it with it.
        ASSERT_TRUE (TestComm::waitFor ([&] { return atReport.has_value(); }, 10000));
        // Among the texts listed since the start: on a slow machine the
        // unanswered request's time-out can be listed before this is read.
        const auto errors = CommProperties::getCriticalCommsErrors();
        juce::StringArray listed;
        for (int i = before; i < errors.size(); ++i)
            listed.add (errors[i]);
        EXPECT_TRUE (listed.contains (c.error)) << listed.joinIntoString ("\n");
        EXPECT_EQ (atReport->state, DeviceDetectionState::waitingForSystemInfo);
        EXPECT_EQ (atReport->status, (int) CommProperties::NotConnected);
        EXPECT_EQ (atReport->maxPayloadSize, 0);
        EXPECT_EQ (atReport->firmware, "-.-.-");
    }

    // The smallest accepted size leaves 16 bytes.
    restart();
    instrument.setGetValue (1, 1, { 1, 0, 0, 0, 24 });
    start();
    EXPECT_EQ (comm->getMaxPayloadSize(), 16);

    // Chunk sizes are signed: a header that leaves no room gives zero or less,
    // which callers refuse, never a wrapped huge count.
    struct Chunk
    {
        int header, left, expected;
    };
    for (const auto& chunk :
         { Chunk { 7, 512, 9 }, Chunk { 5, 3, 3 }, Chunk { 16, 512, 0 }, Chunk { 20, 512, -4 }, Chunk { 5, 0, 0 } })
        EXPECT_EQ (comm->getChunkByteCount (chunk.header, chunk.left), chunk.expected) << chunk.header;
}

TEST_F (CommRepliesTest, SerialNumberRepliesEndAtTheFirstZeroByteOrTheEndOfThePayload)
{
    struct Case
    {
        std::vector<uint8_t> value;
        juce::String expected;
    };
    const Case cases[] = {
        { { 'P', 'V', '1', '2', '3', '4', '5', '6', '7', '8', 0 }, "PV12345678" },
        { { 'A', 'B', 'C' }, "ABC" },
        { { 'A', 0, 'B', 'C' }, "A" },
        // Outside the serial numbers' alphabet: not used, so it keys no locations.
        { { 0xE9, 'x' }, "" },
        { { 'P', 'V', '/', '1' }, "" },
        { {}, "" },
    };

    start();
    int token = 10;
    for (const auto& c : cases)
    {
        instrument.setGetValue (1, 6, c.value);
        comm->queueGetCommand ("queueRequestSerialNumber", 1, 6, {}, nullptr, nullptr);
        ASSERT_TRUE (tokens->roundTrip (token++));
        EXPECT_EQ (comm->getCommProperties().getHardwareSerialNumber(), c.expected);
    }
    EXPECT_EQ (comm->getReplyCount(), 0); // decoded by the base, not handed on
}

TEST_F (CommRepliesTest, AReplyArrivingWithNoActiveCommandIsLoggedAndChangesNothing)
{
    LogLineRecorder log;
    start();
    ASSERT_TRUE (tokens->roundTrip (5));

    // The last message had sequence byte 0; later and earlier unsolicited replies.
    instrument.sendFrame (9, CommsSignatureVersion2, { 2, 7, 0, 1, 1 });
    instrument.sendFrame (7, CommsSignatureVersion2, { 1, 0, 0 });
    ASSERT_TRUE (TestComm::waitFor (
        [&] { return log.count ("Lumo::parseCommandAck - payload received with no active send event") == 1; }, 5000));
    comm->queueGetCommand ("queueAfter", 7, 1, {}, nullptr, nullptr);
    ASSERT_TRUE (tokens->roundTrip (6));

    EXPECT_EQ (log.count ("[<warning - send event has missing ID - This should never be the case>] - received "
                          "incorrect response. expected (0), received: 9"),
               1);
    // Once, unless a slow machine made the transport resend the system-info
    // request: a repeated answer that finds no command active logs it too.
    int systemInfoCopies = 0;
    for (const auto& r : instrument.getRequests())
        systemInfoCopies += r.type() == SimulatedInstrument::typeGet && r.group() == 1 && r.parameter() == 1 ? 1 : 0;
    const auto withoutCommand = log.count ("Lumo::parseCommandGet - payload received with no active send event");
    EXPECT_GE (withoutCommand, 1);
    EXPECT_LE (withoutCommand, systemInfoCopies);
    EXPECT_EQ (log.count ("Lumo::parseCommandAck - payload received with no active send event. expected seqNum (0), "
                          "received: 7 - error code: 0"),
               1);
    EXPECT_EQ (comm->getReplyCount(), 1);
}
