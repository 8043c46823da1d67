#include "device/link/NuvraCommSerial.h"
#include "support/LogLineRecorder.h"
#include "support/MessageLoopWait.h"
#include "support/SimulatedSerialInstrument.h"
#include "support/StatusRecorder.h"

#include <gtest/gtest.h>

namespace
{
using S = NuvraCommStatus;
using Bytes = std::vector<uint8_t>;

const Bytes systemInfoRequest { 0x02, 0x01, 0x00, 0x01 };

/** A serial link to the simulated instrument, driven as the connection base
    drives it: acknowledgements and replies name their sequence byte. */
struct NuvraCommSerialTest : ::testing::Test
{
    SimulatedSerialInstrument instrument;
    StatusRecorder statuses;
    std::mutex lock;
    std::vector<std::pair<Bytes, uint8_t>> packets;
    // Last, so it goes first: its threads, which call the callbacks below,
    // stop before what the callbacks use is gone. A callback is never
    // replaced while those threads run.
    NuvraCommSerial link;

    void SetUp() override
    {
        ASSERT_TRUE (instrument.isReady());
        link.setStatusCallback ([this] (S s, uint16_t d) { statuses.record (s, d); });
        link.setPacketCallback (
            [this] (const uint8_t* p, uint16_t n, uint8_t seq)
            {
                {
                    std::lock_guard<std::mutex> l (lock);
                    packets.push_back ({ Bytes (p, p + n), seq });
                }
                link.setResponseReceived (seq);
            });
    }

    void openLink (const juce::String& path)
    {
        link.setPortPath (path);
        link.open();
        ASSERT_TRUE (
            MessageLoopWait::until ([&] { return link.isOpen() || statuses.count (S::openingFailure) > 0; }, 10000));
        ASSERT_TRUE (link.isOpen()) << "port " << path << " statuses " << statuses.statuses().size();
    }

    size_t packetCount()
    {
        std::lock_guard<std::mutex> l (lock);
        return packets.size();
    }

    bool waitOutputAvailable (int timeoutMs)
    {
        return MessageLoopWait::until ([&] { return link.isOutputAvailable(); }, timeoutMs);
    }
};
} // namespace

TEST_F (NuvraCommSerialTest, FramesOfBothVersionsReachTheInstrumentByteForByteAndAreAnswered)
{
    juce::TemporaryFile folderHolder;
    const auto folder = folderHolder.getFile();
    ASSERT_TRUE (folder.createDirectory());
    const auto linkFile = instrument.createLink (folder, "ttyACM0");
    ASSERT_TRUE (linkFile.exists());

    openLink (linkFile.getFullPathName());
    EXPECT_EQ (statuses.statuses(), (std::vector<S> { S::openRequested, S::opening, S::openingSuccess }));

    struct Case
    {
        CommsSignatureVersion version;
        uint8_t sequence;
        Bytes expectedFrame;
    };
    const Case cases[] = {
        { CommsSignatureVersion1, 7, { 0x2D, 0x3E, 0x07, 0x00, 0x01, 0x02, 0x9D, 0xAE } },
        { CommsSignatureVersion2, 7, { 0x82, 0x01, 0x07, 0x00, 0x01, 0x02, 0xC7, 0xA2 } },
    };
    const uint8_t payload = 0x02;
    for (const auto& c : cases)
    {
        instrument.clearRecord();
        link.write (&payload, 1, c.sequence, true, c.version);
        ASSERT_TRUE (instrument.waitForRequests (1, 5000));
        ASSERT_TRUE (waitOutputAvailable (5000)); // answered: an error ack for the lone type byte
        // Only whole copies of the frame arrive (a loaded machine may add a resend).
        const auto bytes = instrument.getReceivedBytes();
        ASSERT_GE (bytes.size(), c.expectedFrame.size());
        EXPECT_EQ (bytes.size() % c.expectedFrame.size(), 0u);
        for (size_t i = 0; i < bytes.size(); ++i)
            EXPECT_EQ (bytes[i], c.expectedFrame[i % c.expectedFrame.size()]) << i;
    }

    // A system-info request gets the five-byte system information back.
    instrument.setSystemInfo (2, 5, 7, 496);
    link.write (systemInfoRequest.data(), (uint16_t) systemInfoRequest.size(), 9, true, CommsSignatureVersion2);
    auto replyFor9 = [&]
    {
        std::lock_guard<std::mutex> l (lock);
        for (auto& p : packets)
            if (p.second == 9)
                return p.first;
        return Bytes();
    };
    ASSERT_TRUE (MessageLoopWait::until ([&] { return ! replyFor9().empty(); }, 5000));
    EXPECT_EQ (replyFor9(), (Bytes { 0x02, 0x01, 0x00, 0x01, 2, 5, 7, 0x01, 0xF8 }));
}

TEST_F (NuvraCommSerialTest, UnansweredFrameIsWrittenFiveTimesThenTimesOut)
{
    instrument.setSilent (true);
    openLink (instrument.getPortPath());

    const auto written = juce::Time::getMillisecondCounterHiRes();
    link.write (systemInfoRequest.data(), (uint16_t) systemInfoRequest.size(), 42, true, CommsSignatureVersion1);
    EXPECT_FALSE (link.isOutputAvailable());
    ASSERT_TRUE (statuses.waitFor (S::timedOut, 10000));
    EXPECT_TRUE (link.isOutputAvailable());
    EXPECT_TRUE (link.isOpen());

    // Five writes, each more than 300 ms after the one before, and the
    // time-out more than 300 ms after the last: at least 5 x 301 ms in all.
    EXPECT_GE (statuses.firstTimeOf (S::timedOut) - written, 5 * 301.0 - 1.0);

    ASSERT_TRUE (MessageLoopWait::until ([&] { return instrument.getRequestCount() >= 5; }, 5000));
    MessageLoopWait::pumpFor (400); // no sixth write follows
    const auto requests = instrument.getRequests();
    ASSERT_EQ (requests.size(), 5u);
    for (size_t i = 0; i < requests.size(); ++i)
    {
        EXPECT_EQ (requests[i].frame, SimulatedInstrument::makeFrame (42, CommsSignatureVersion1, systemInfoRequest));
        // Copy i cannot arrive before it was written, at least 301 ms after the one before.
        EXPECT_GE (requests[i].receivedAtMs - written, 301.0 * (double) i - 1.0) << i;
    }

    const auto all = statuses.entries();
    EXPECT_EQ (statuses.count (S::timedOut), 1);
    EXPECT_EQ (all.back(), (StatusRecorder::Entry { S::timedOut, 42 }));
}

TEST_F (NuvraCommSerialTest, LateAcknowledgementEndsTheWaitWithoutResend)
{
    instrument.setSilent (true);
    openLink (instrument.getPortPath());

    // The acknowledgement is given straight to the link 250 ms after the
    // write, so only this thread's own scheduling can delay it.
    const auto written = juce::Time::getMillisecondCounterHiRes();
    link.write (systemInfoRequest.data(), (uint16_t) systemInfoRequest.size(), 3, true, CommsSignatureVersion1);
    while (juce::Time::getMillisecondCounterHiRes() - written < 250.0)
        juce::Thread::sleep (1);
    link.setResponseReceived (3);
    const auto ackedAfter = juce::Time::getMillisecondCounterHiRes() - written;

    ASSERT_TRUE (waitOutputAvailable (5000));
    ASSERT_TRUE (instrument.waitForRequests (1, 10000));
    MessageLoopWait::pumpFor (700); // longer than two resend intervals
    if (ackedAfter < 295.0)
    {
        EXPECT_EQ (instrument.getRequestCount(), 1u);
    }
    EXPECT_LE (instrument.getRequestCount(), 2u);
    EXPECT_EQ (statuses.count (S::timedOut), 0);
}

TEST_F (NuvraCommSerialTest, PendingPacketKeepsItsFrameAndUnexpectedAcksAreLogged)
{
    instrument.setSilent (true);
    openLink (instrument.getPortPath());
    LogLineRecorder log;

    link.write (systemInfoRequest.data(), (uint16_t) systemInfoRequest.size(), 5, true, CommsSignatureVersion1);
    const Bytes other { 0x03, 0x01, 0x00, 0x02, 0x7F };
    link.write (other.data(), (uint16_t) other.size(), 6, true, CommsSignatureVersion1);
    link.setResponseReceived (6);
    ASSERT_TRUE (instrument.waitForRequests (2, 5000));
    for (auto& r : instrument.getRequests())
        EXPECT_EQ (r.sequence, 5);

    link.setResponseReceived (5);
    ASSERT_TRUE (waitOutputAvailable (5000));
    link.setResponseReceived (5);

    EXPECT_EQ (log.count ("ERROR - setResponseReceived sequence numbers don't match: expected: 5 , received:6"), 1);
    EXPECT_EQ (log.count ("ERROR - setResponseReceived for sequence number:5, but the outboundPacketEntry has "
                          "already been reset"),
               1);
    EXPECT_EQ (log.count ("(NuvraCommSerial("), 2);
}

TEST_F (NuvraCommSerialTest, FrameWithoutResponseFreesTheOutputAtOnce)
{
    openLink (instrument.getPortPath());
    const Bytes set { 0x03, 0x02, 0x00, 0x10, 0x01 };
    link.write (set.data(), (uint16_t) set.size(), 1, false, CommsSignatureVersion1);
    ASSERT_TRUE (instrument.waitForRequests (1, 5000));
    EXPECT_TRUE (waitOutputAvailable (5000));
}

TEST_F (NuvraCommSerialTest, OversizedPayloadAndWritesWhileClosedAreRefused)
{
    const uint8_t byte = 0x02;
    link.write (&byte, 1, 1, true, CommsSignatureVersion1); // not open yet: dropped
    EXPECT_TRUE (link.isOutputAvailable());

    openLink (instrument.getPortPath());
    LogLineRecorder log;
    for (uint16_t length : { (uint16_t) 65529, (uint16_t) 65535 })
    {
        Bytes big (length, 0x55);
        big[0] = 0x03;
        link.write (big.data(), length, 2, true, CommsSignatureVersion1);
        EXPECT_TRUE (link.isOutputAvailable()) << length;
    }
    EXPECT_EQ (log.count ("ERROR - write refused"), 2);

    // The largest payload that fits still goes out whole.
    Bytes largest (NuvraCommPacket::maxPayloadSize, 0x11);
    largest[0] = 0x03;
    link.write (largest.data(), (uint16_t) largest.size(), 3, false, CommsSignatureVersion1);
    ASSERT_TRUE (MessageLoopWait::until ([&] { return instrument.getRequestCount() == 1; }, 20000));
    EXPECT_EQ (instrument.getRequests()[0].frame.size(), 65535u);
}

TEST_F (NuvraCommSerialTest, ClosingFromEitherSideReportsTheCloseSequenceOnce)
{
    struct Case
    {
        const char* name;
        bool instrumentHangsUp;
    };
    for (const Case c : { Case { "application closes", false }, Case { "instrument vanishes", true } })
    {
        SCOPED_TRACE (c.name);
        SimulatedSerialInstrument device;
        device.setSilent (true);
        StatusRecorder recorder; // outlives the link that reports to it
        NuvraCommSerial serial;
        serial.setStatusCallback ([&] (S s, uint16_t d) { recorder.record (s, d); });
        serial.setPortPath (device.getPortPath());
        serial.open();
        ASSERT_TRUE (recorder.waitFor (S::openingSuccess, 5000));

        // A packet waiting for its acknowledgement is dropped without a time-out.
        serial.write (systemInfoRequest.data(), (uint16_t) systemInfoRequest.size(), 1, true, CommsSignatureVersion1);
        ASSERT_TRUE (device.waitForRequests (1, 5000));

        if (c.instrumentHangsUp)
            device.hangUp();
        else
            serial.close();

        ASSERT_TRUE (recorder.waitFor (S::closingSuccess, 10000));
        MessageLoopWait::pumpFor (100);
        EXPECT_EQ (recorder.statuses(), (std::vector<S> { S::openRequested, S::opening, S::openingSuccess,
                                                          S::closeRequested, S::closing, S::closingSuccess }));
        EXPECT_FALSE (serial.isOpen());
        EXPECT_TRUE (serial.isOutputAvailable());
    }
}

TEST_F (NuvraCommSerialTest, OpenFailuresAndRepeatedRequests)
{
    // Missing port.
    link.setPortPath ("/nonexistent/ttyACM7");
    link.open();
    link.open(); // joins the first while it waits, or runs once more if the link thread took the first already
    ASSERT_TRUE (statuses.waitFor (S::openingFailure, 5000));
    MessageLoopWait::pumpFor (100);
    const auto seen = statuses.statuses();
    std::vector<S> steps;
    for (auto st : seen)
        if (st != S::openRequested)
            steps.push_back (st);
    const std::vector<S> once { S::opening, S::openingFailure };
    const std::vector<S> twice { S::opening, S::openingFailure, S::opening, S::openingFailure };
    ASSERT_FALSE (seen.empty());
    EXPECT_EQ (seen.front(), S::openRequested);
    EXPECT_TRUE (steps == once || steps == twice) << "each attempt runs whole, one after the other";

    // Busy port.
    SerialPort holder;
    ASSERT_TRUE (holder.open (instrument.getPortPath()));
    statuses.clear();
    link.setPortPath (instrument.getPortPath());
    link.open();
    ASSERT_TRUE (statuses.waitFor (S::openingFailure, 5000));
    EXPECT_FALSE (link.isOpen());
    holder.close();

    // A close of a closed link runs the close steps all the same.
    statuses.clear();
    link.close();
    ASSERT_TRUE (statuses.waitFor (S::closingSuccess, 5000));
    EXPECT_EQ (statuses.statuses(), (std::vector<S> { S::closeRequested, S::closing, S::closingSuccess }));

    // And the port opens once it is free.
    statuses.clear();
    openLink (instrument.getPortPath());
}
