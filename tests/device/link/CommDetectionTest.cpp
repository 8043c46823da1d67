#include "DetectedLinkFixture.h"

#include "firmware/FirmwareUpdateProperties.h"
#include "support/LogLineRecorder.h"
#include "support/SimulatedMidiTransport.h"

#include <gtest/gtest.h>

namespace
{
struct CommDetectionTest : DetectedLinkFixture
{
    void SetUp() override
    {
        DetectedLinkFixture::SetUp();
        instrument.setSystemInfo (2, 5, 7, 496);
        instrument.setSerialNumber ("PV00000042");
        // The command layer asks for the serial number on every connection.
        comm->onDerivedInit = [] (TestComm& c)
        {
            c.getConnectionEventCallbacks().push_back (
                [&c] { c.queueGetCommand ("queueRequestSerialNumber", 1, 6, {}, nullptr, nullptr); });
        };
    }

    // Outlives the connection, which TearDown destroys.
    std::atomic<bool> pollInFlight { false };
};
} // namespace

TEST_F (CommDetectionTest, EnablingFindsTheInstrumentThroughTheListerAndAHangUpDropsTheLink)
{
    connect();
    EXPECT_TRUE (MessageLoopWait::until ([&] { return client->getHardwareSerialNumber() == "PV00000042"; }, 5000));
    EXPECT_EQ (juce::String ("2.5.7"), client->getFirmwareVersion());
    EXPECT_EQ (496, comm->getMaxPayloadSize());
    EXPECT_EQ (devFolder.getChildFile ("ttyACM0").getFullPathName(),
               trees.runtime.getChildWithName (FirmwareUpdateProperties::LumoRuntimePropertiesId)
                   .getProperty (FirmwareUpdateProperties::SerialPortNameId)
                   .toString());

    instrument.hangUp();
    ASSERT_TRUE (waitForStatus (CommProperties::NotConnected));
    // The status is written first, on the event thread, and the identity just after it.
    const auto identityCleared = [&]
    {
        return client->getFirmwareVersion() == CommProperties::defaultFirmwareVersion &&
               client->getHardwareSerialNumber() == CommProperties::defaultHardwareSerialNumber;
    };
    EXPECT_TRUE (MessageLoopWait::until (identityCleared, 10000));
    EXPECT_EQ (CommProperties::defaultFirmwareVersion, client->getFirmwareVersion());
    EXPECT_EQ (CommProperties::defaultHardwareSerialNumber, client->getHardwareSerialNumber());
    EXPECT_EQ (juce::String(), trees.runtime.getChildWithName (FirmwareUpdateProperties::LumoRuntimePropertiesId)
                                   .getProperty (FirmwareUpdateProperties::SerialPortNameId)
                                   .toString());
}

TEST_F (CommDetectionTest, ASerialNumberThatCouldReachAnotherInstrumentsLocationsIsRefused)
{
    LogLineRecorder log;
    instrument.setSerialNumber ("PV/Presets");
    connect();
    ASSERT_TRUE (MessageLoopWait::until (
        [&] { return log.count ("the instrument's serial number \"PV/Presets\" holds characters") == 1; }, 5000));
    ASSERT_TRUE (MessageLoopWait::runPostedMessages (5000));
    EXPECT_EQ (client->getHardwareSerialNumber(), "");
    EXPECT_EQ (client->getDeviceModel(), 0);
}

TEST_F (CommDetectionTest, ASilentInstrumentIsDroppedAfterTheSixthTimeOut)
{
    comm->onDerivedInit = [this] (TestComm& c)
    {
        PollEntry entry;
        entry.inFlight = &pollInFlight;
        entry.group = 7;
        entry.parameter = 1;
        entry.poll = [this, &c] { c.queuePollCommand ("queueRequestValue", 7, 1, &pollInFlight); };
        c.getHighPriorityPolls().push_back (entry);
    };
    instrument.setGetValue (7, 1, { 1 });

    connect();
    // Recorded from here on: a time-out during connecting on a loaded machine
    // is answered later and does not count towards the drop.
    LogLineRecorder log;
    instrument.setSilent (true);

    ASSERT_TRUE (waitForStatus (CommProperties::NotConnected, 30000));
    // The link is reset before the error is reported, so the status can be
    // seen a moment before the report.
    EXPECT_TRUE (
        MessageLoopWait::until ([] { return criticalErrorReported ("USB timeout error, disconnecting"); }, 5000));

    // Five time-outs were tolerated and logged before the link was dropped.
    ASSERT_TRUE (
        MessageLoopWait::until ([&] { return log.find ("USB timeout error, disconnecting").isNotEmpty(); }, 5000));
    const auto lines = log.lines();
    int timeouts = 0;
    for (const auto& line : lines)
    {
        if (line.contains ("USB timeout error, disconnecting"))
            break;
        timeouts += line.contains ("Comm::packetTimedOut with sequence number: ") ? 1 : 0;
    }
    EXPECT_EQ (Comm::maxToleratedTimeouts, timeouts);
}

TEST_F (CommDetectionTest, AnUpdateVolumeMovesTheLinkIntoItsRecoveryState)
{
    struct Case
    {
        juce::StringArray volumes;
        bool updateStarted;
        int expected;
        const char* logLine;
    };

    for (const auto& c : std::vector<Case> {
             { { "LUMO2UPDATE" }, false, 5, "Bootloader mode detected; recovery firmware copied." },
             { { "LUMO2UPDATE 1", "LUMO2FALLBK" }, false, 5, "Bootloader mode detected; recovery firmware copied." },
             { { "LUMO2FALLBK" }, false, 6, "Fallback mode detected; recovery firmware copied." },
             { { "LUMO2UPDATE", "LUMO2FALLBK" }, true, 6, "Fallback mode detected; recovery firmware copied." } })
    {
        SCOPED_TRACE (c.volumes.joinIntoString (","));
        restartWith (c.volumes);
        LogLineRecorder log;
        start();
        FirmwareUpdateProperties record;
        record.wrap (trees.runtime);
        record.setValue (c.updateStarted, FirmwareUpdateProperties::FirmwareUpdateStartedId, false);
        enable (true);

        ASSERT_TRUE (MessageLoopWait::until ([&] { return heard (c.expected); }, 10000));
        EXPECT_FALSE (heard (c.expected == 5 ? 6 : 5));
        EXPECT_TRUE (MessageLoopWait::until ([&] { return log.count (c.logLine) > 0; }, 5000));
        // Detection starts again afterwards.
        EXPECT_TRUE (waitForStatus (CommProperties::NotConnected));
    }
}

TEST_F (CommDetectionTest, AnUnansweredSystemInfoRequestGivesThePortUp)
{
    instrument.setSilent (true);
    LogLineRecorder log;
    plugIn();
    start();
    enable (true);

    // The request times out, the port is closed and the scan moves on to
    // the recovery check, which finds nothing and starts over.
    EXPECT_TRUE (
        MessageLoopWait::until ([&] { return log.count ("Comm::packetTimedOut with sequence number: 0") > 0; }, 15000));
    EXPECT_TRUE (MessageLoopWait::until ([&] { return ! comm->getSerialComm().isOpen(); }, 5000));
    EXPECT_FALSE (heard (CommProperties::Connected));

    // Once the instrument answers, the next scan connects.
    instrument.setSilent (false);
    EXPECT_TRUE (waitForStatus (CommProperties::Connected, 20000));
}

TEST_F (CommDetectionTest, AChangeOfConnectionKindClosesTheSerialLinkAndConnectsOverTheRequestedOne)
{
    SimulatedInstrument midiInstrument;
    midiInstrument.setSystemInfo (3, 0, 1, 200);
    SimulatedMidiTransport midi (midiInstrument);
    // The connection goes before the transport it may be using.
    struct ConnectionFirst
    {
        std::unique_ptr<BulkTestComm>& connection;
        ~ConnectionFirst() { connection.reset(); }
    } connectionFirst { comm };

    connect();
    comm->requestTransport (midi);
    ASSERT_TRUE (MessageLoopWait::until (
        [&] { return comm->getCurrentTransport() == &midi && client->getFirmwareVersion() == "3.0.1"; }, 10000));
    EXPECT_EQ ((int) CommProperties::Connected, (int) client->getConnectionStatus());
    EXPECT_EQ ((std::vector<int> { 1, 0, 1 }), heardStatuses());
    EXPECT_FALSE (comm->getSerialComm().isOpen());
    EXPECT_EQ (1, midi.opens.load());

    // A MIDI link that closes waits for it to open again, without a scan.
    midi.close();
    EXPECT_TRUE (waitForStatus (CommProperties::NotConnected));
    EXPECT_TRUE (MessageLoopWait::until (
        [&] { return comm->getDeviceDetectionState() == DeviceDetectionState::waitingForOpenToComplete; }, 5000));
}

TEST_F (CommDetectionTest, StoppingDuringTheRecoveryCheckStopsEveryThreadInTimeWithoutKillingOne)
{
    restartWith ({ "LUMO2UPDATE" });
    LogLineRecorder log;
    start();
    enable (true);
    ASSERT_TRUE (MessageLoopWait::until ([&] { return heard (CommProperties::BootloaderVolumeRecovery); }, 10000));

    const auto stopping = juce::Time::getMillisecondCounterHiRes();
    comm->stopCommsThreads();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - stopping, 2000.0);
    EXPECT_TRUE (MessageLoopWait::until (
        [&] { return log.count ("Comm::stopCommsThreads - every link thread stopped, none killed") == 1; }, 5000))
        << log.text();
    EXPECT_EQ (0, log.count ("was killed"));
}

namespace
{
/** Port scans made while the message loop runs for about this long, and the
    time it took; the scans per second are at most what the pause allows. */
struct ScanPace
{
    int scans = 0;
    double seconds = 0;

    static ScanPace over (const Comm& comm, int ms)
    {
        const auto before = comm.getPortScanCount();
        const auto start = juce::Time::getMillisecondCounterHiRes();
        MessageLoopWait::until ([] { return false; }, ms);
        return { comm.getPortScanCount() - before, (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0 };
    }

    /** Five a second, and one more for a scan under way at either end. */
    bool isWithinPause() const { return scans >= 1 && scans <= (int) (5.0 * seconds) + 1; }
};
} // namespace

TEST_F (CommDetectionTest, WithoutAnInstrumentThePortsAreScannedAtThePausesPaceAndAPlugIsFoundByTheNextScan)
{
    start();
    enable (true);
    ASSERT_TRUE (MessageLoopWait::until ([&] { return comm->getPortScanCount() > 0; }, 5000));

    const auto idle = ScanPace::over (*comm, 3000);
    EXPECT_TRUE (idle.isWithinPause()) << idle.scans << " scans in " << idle.seconds << " s";

    // Found by the scan after the one under way when it appeared; once
    // connected, no further scan is made.
    const auto scansAtPlugIn = comm->getPortScanCount();
    const auto link = instrument.createLink (devFolder, "ttyACM0");
    ASSERT_NE (juce::File(), link);
    ASSERT_TRUE (waitForStatus (CommProperties::Connected));
    EXPECT_LE (comm->getPortScanCount(), scansAtPlugIn + 1);

    // Unplugged: back to the same pace.
    ASSERT_TRUE (link.deleteFile());
    instrument.hangUp();
    ASSERT_TRUE (waitForStatus (CommProperties::NotConnected));
    const auto afterwards = ScanPace::over (*comm, 3000);
    EXPECT_TRUE (afterwards.isWithinPause()) << afterwards.scans << " scans in " << afterwards.seconds << " s";
}
