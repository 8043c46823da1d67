#include "device/link/CommLinkFixture.h"

#include "support/LogLineRecorder.h"
#include "support/LoopbackTransport.h"
#include "support/ThreadWakeUps.h"

using CommLifecycleTest = CommLinkFixture;

namespace
{
/** Stamps the moment the link turns connected, on the thread that turns it:
    the stall clock stops being pushed on from then, however late a loaded
    machine lets the test thread notice the connection. */
struct ConnectionStamp
{
    void install (TestComm& comm)
    {
        comm.onDerivedInit = [this] (TestComm& c) {
            c.getConnectionEventCallbacks().push_back ([this]
                                                       { connectedAt = juce::Time::getMillisecondCounterHiRes(); });
        };
    }

    std::atomic<double> connectedAt { 0.0 };
};
} // namespace

TEST_F (CommLifecycleTest, AConnectedIdleLinkReportsTheStallAfterFiveSecondsAndClosesTheSerialPort)
{
    ConnectionStamp stamp;
    stamp.install (*comm);
    start();
    ASSERT_GT (stamp.connectedAt.load(), 0.0);
    const auto before = CommProperties::getCriticalCommsErrors().size();

    ASSERT_TRUE (TestComm::waitFor ([&] { return CommProperties::getCriticalCommsErrors().size() > before; }, 30000));
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - stamp.connectedAt.load();
    EXPECT_EQ (CommProperties::getCriticalCommsErrors()[before], "Comms has stalled, disconnecting");
    // The stall counts from the system-info request, taken just before connecting.
    EXPECT_GE (elapsed, 4900.0);
    EXPECT_LT (elapsed, 15000.0);
    EXPECT_TRUE (TestComm::waitFor ([&] { return ! comm->getSerialComm().isOpen(); }, 10000));
}

TEST_F (CommLifecycleTest, AConnectedLinkWithNothingToDoLetsItsThreadsSleep)
{
    // The threads that are not the link's: this one, the simulated
    // instrument's, the log's writer and whatever the runtime keeps.
    comm.reset();
    const auto notTheLinks = ThreadWakeUps::threadIds();
    comm = std::make_unique<TestComm>();
    start();

    // The stall report, five seconds after the last command, is not due yet.
    const auto before = ThreadWakeUps::ofThreadsBut (notTheLinks);
    juce::Thread::sleep (2000);
    const auto wakeUps = ThreadWakeUps::ofThreadsBut (notTheLinks) - before;
    // The poll timer's ticks (eight a second), the writer's look at its
    // packet (about three) and the read-ahead's (one) are left, where every
    // link thread used to look at its stop request ten times a second.
    EXPECT_LT (wakeUps, 40) << wakeUps << " wake-ups in 2 s";
}

TEST_F (CommLifecycleTest, SerialAnswersAreHandledOnTheEventThreadOneAtATime)
{
    start();
    // Shared with the reply hook, which may outlive this body when it fails.
    struct Seen
    {
        std::atomic<juce::Thread::ThreadID> eventThread { nullptr };
        std::atomic<int> elsewhere { 0 }, handled { 0 };
    };
    const auto seen = std::make_shared<Seen>();
    comm->queueCommsEvent ([seen] { seen->eventThread = juce::Thread::getCurrentThreadId(); });
    ASSERT_TRUE (TestComm::waitFor ([&] { return seen->eventThread.load() != nullptr; }, 5000));
    comm->onReply = [seen]
    {
        if (juce::Thread::getCurrentThreadId() != seen->eventThread.load())
            ++seen->elsewhere;
        ++seen->handled;
    };

    // One command at a time, so that every answer arrives while nothing else
    // waits on the event thread: none of them may be handled elsewhere.
    constexpr int gets = 100;
    for (int i = 0; i < gets; ++i)
    {
        comm->queueGetCommand ("queueTestGet", 7, 1, {}, nullptr, nullptr);
        ASSERT_TRUE (TestComm::waitFor ([&] { return seen->handled.load() > i; }, 5000));
    }
    EXPECT_EQ (seen->elsewhere.load(), 0)
        << seen->elsewhere.load() << " of " << gets << " answers handled off the event thread";
}

TEST_F (CommLifecycleTest, AStalledMidiLinkIsReportedAsAGeneralErrorAndStaysOpen)
{
    LoopbackTransport midi (MidiCommType);
    ConnectionStamp stamp;
    stamp.install (*comm);
    start (false);
    comm->useTransport (midi);
    ASSERT_TRUE (comm->connectOverCurrentTransport (10000));
    ASSERT_GT (stamp.connectedAt.load(), 0.0);
    const auto before = CommProperties::getCommsErrors().size();

    ASSERT_TRUE (TestComm::waitFor ([&] { return CommProperties::getCommsErrors().size() > before; }, 30000));
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - stamp.connectedAt.load(), 4900.0);
    EXPECT_EQ (CommProperties::getCommsErrors()[before], "midi comms has stalled");
    EXPECT_EQ (midi.closeRequests.load(), 0);
    comm.reset(); // before the transport it uses
}

TEST_F (CommLifecycleTest, TheConnectionKindOnlyRequestsATransport)
{
    LumoAppProperties settings;
    settings.wrap (trees.persistent);
    settings.setCommType (MidiCommType);
    start (false);

    auto* serial = comm->getCurrentTransport();
    ASSERT_EQ (serial->getCommType(), SerialCommType);
    EXPECT_EQ (comm->getRequestedTransport()->getCommType(), MidiCommType);

    // Changed later by another record: heard, still only requested.
    settings.setCommType (SerialCommType);
    EXPECT_EQ (comm->getRequestedTransport(), serial);
    settings.setCommType (MidiCommType);
    EXPECT_EQ (comm->getRequestedTransport()->getCommType(), MidiCommType);
    settings.setCommType (SimulatorCommType);
    EXPECT_EQ (comm->getRequestedTransport(), serial);
    EXPECT_EQ (comm->getCurrentTransport(), serial);
}

TEST_F (CommLifecycleTest, DetectionStateChangesDeriveTheStatusAndTheInterval)
{
    start (false);
    std::vector<int> statuses;
    ListeningRecord listener (trees.runtime);
    listener.onConnectedStatus = [&] (CommProperties::ConnectionStatus s) { statuses.push_back (s); };

    struct Step
    {
        DeviceDetectionState state;
        int interval;
    };
    const Step steps[] = {
        { DeviceDetectionState::connected, 1 },       { DeviceDetectionState::connected, 1 },
        { DeviceDetectionState::getList, 250 },       { DeviceDetectionState::tryCurrentPort, 1 },
        { DeviceDetectionState::deviceInDfuMode, 1 }, { DeviceDetectionState::startDfuCheck, 250 },
    };
    for (const auto& step : steps)
    {
        comm->setDeviceDetectionState (step.state);
        EXPECT_EQ (comm->getDetectionIntervalMs(), step.interval) << (int) step.state;
    }
    // Setting the state it has writes nothing; 0 is written once on leaving
    // connected. The writes reach the record on the message thread.
    ASSERT_TRUE (MessageLoopWait::runPostedMessages (5000));
    EXPECT_EQ (statuses, (std::vector<int> { 1, 0, 2, 0 }));
}

TEST_F (CommLifecycleTest, EnablingFollowsTheRecordsAndIsRefusedWhileConnected)
{
    start (false);
    CommProperties other;
    other.wrap (trees.runtime);
    FirmwareUpdateProperties firmware;
    firmware.wrap (trees.runtime);
    // Once enabled, detection may step at any moment; parked inside its first
    // step, it leaves the states read here to the switches under test.
    std::unique_lock<RecursivePriorityMutex> parkDetection (comm->getPortListLock());

    // Written by the connection's own record with its callbacks excluded: no effect.
    comm->getCommProperties().setValue (true, CommProperties::EnabledPropertyId, false);
    EXPECT_FALSE (comm->isEnabled());

    other.setValue (false, CommProperties::EnabledPropertyId, false);
    other.setValue (true, CommProperties::EnabledPropertyId, false);
    EXPECT_TRUE (comm->isEnabled());
    EXPECT_EQ (comm->getDeviceDetectionState(), DeviceDetectionState::getList);
    EXPECT_EQ (comm->getDetectionIntervalMs(), 250);

    comm->setEnabled (true); // no change
    EXPECT_EQ (comm->getDeviceDetectionState(), DeviceDetectionState::getList);

    // Disabling closes the transport, whose report comes from its own thread
    // and moves the detection state once the event thread handles it: wait
    // for it to be handled before setting a state.
    const auto closeReported = [&]
    {
        return TestComm::waitFor (
                   [&] { return comm->getSerialComm().getCurrentStatus() == NuvraCommStatus::closingSuccess; },
                   10000) &&
               comm->waitForQueuedEvents (10000);
    };

    // A firmware upload disables the link and enables it again when it ends.
    firmware.setValue (true, FirmwareUpdateProperties::FirmwareUploadRunningId, false);
    EXPECT_FALSE (comm->isEnabled());
    ASSERT_TRUE (closeReported());
    firmware.setValue (false, FirmwareUpdateProperties::FirmwareUploadRunningId, false);
    EXPECT_TRUE (comm->isEnabled());

    comm->setEnabled (false);
    ASSERT_TRUE (closeReported());
    comm->setDeviceDetectionState (DeviceDetectionState::connected);
    LogLineRecorder log;
    comm->setEnabled (true);
    EXPECT_FALSE (comm->isEnabled());
    EXPECT_EQ (log.count ("Comm::setEnabled - UNEXPECTED: deviceDetectionState != DeviceDetectionState::connected"), 1);
}

TEST_F (CommLifecycleTest, DisablingAConnectedLinkClosesTheTransport)
{
    start();
    comm->setEnabled (false); // already disabled: nothing happens
    EXPECT_TRUE (comm->getSerialComm().isOpen());

    comm->setDeviceDetectionState (DeviceDetectionState::waitingForSystemInfo);
    comm->setEnabled (true);
    comm->setDeviceDetectionState (DeviceDetectionState::connected);
    comm->setEnabled (false);
    EXPECT_TRUE (TestComm::waitFor ([&] { return ! comm->getSerialComm().isOpen(); }, 5000));
}

TEST_F (CommLifecycleTest, ResetCommsDropsQueuedWorkPollFlagsAndTheInstrumentsIdentity)
{
    std::atomic<bool> flags[2] = { true, true };
    comm->onDerivedInit = [&] (TestComm& c)
    {
        PollEntry high, low;
        high.inFlight = &flags[0];
        low.inFlight = &flags[1];
        c.getHighPriorityPolls().push_back (high);
        c.getLowPriorityPolls().push_back (low);
    };
    start();
    auto& record = comm->getCommProperties();
    ASSERT_EQ (record.getFirmwareVersion(), "1.0.0");
    ASSERT_EQ (comm->getSerialComm().getPortPath(), instrument.getPortPath());

    // Hold the slot with an entry that never completes, and queue behind it.
    std::atomic<int> calls { 0 };
    comm->addToSendQueue ([&] (SendQueueAction) { ++calls; }, "holder", Comm::QueuePlacement::back, 0);
    ASSERT_TRUE (TestComm::waitFor ([&] { return calls.load() == 1; }, 5000));
    comm->queueGetCommand (
        "queueDropped", 7, 1, {}, [&] { ++calls; }, [&] { ++calls; });
    ASSERT_EQ (comm->getSendQueueSize(), 1);

    comm->getPollingEnabled() = false; // keep the poll ticks off the flags
    comm->resetComms();
    ASSERT_TRUE (MessageLoopWait::runPostedMessages (5000)); // the record is written on the message thread
    EXPECT_EQ (comm->getDeviceDetectionState(), DeviceDetectionState::connected);
    EXPECT_EQ (comm->getSendQueueSize(), 0);
    EXPECT_FALSE (comm->isSendBusy());
    EXPECT_FALSE (flags[0].load());
    EXPECT_FALSE (flags[1].load());
    EXPECT_EQ (record.getConnectionStatus(), CommProperties::NotConnected);
    EXPECT_EQ (record.getFirmwareVersion(), "-.-.-");
    EXPECT_EQ (record.getHardwareSerialNumber(), "---------");

    comm->resetComms (DeviceDetectionState::getList);
    EXPECT_EQ (comm->getDeviceDetectionState(), DeviceDetectionState::getList);

    MessageLoopWait::pumpFor (50);
    EXPECT_EQ (calls.load(), 1); // dropped entries are never called
}
