#include "device/link/CommLinkFixture.h"
#include "device/link/DetectedLinkFixture.h"

#include "device/state/LumoDeviceProperties.h"
#include "foundation/MessageThreadPoster.h"
#include "support/LogLineRecorder.h"
#include "support/SimulatedMidiTransport.h"
#include "support/ViewLikeReader.h"

#include <thread>

namespace
{
constexpr int soakSeconds = 30;
constexpr int failingSets = 50;

// Polled values of group 7: six at 125 ms, three (parameters 20 to 22) at 1000 ms.
// Commands use parameter 5, chains parameter 8.
constexpr int highPolls = 6;
constexpr int lowPolls = 3;
constexpr int highParameters[highPolls] = { 1, 2, 3, 4, 6, 7 };
} // namespace

using CommSoakTest = CommLinkFixture;

TEST_F (CommSoakTest, PollsCommandsTokensAndFollowUpsRunTogetherWithoutLossOrDeadlock)
{
    std::atomic<bool> flags[highPolls + lowPolls] = {};
    comm->onDerivedInit = [&] (TestComm& c)
    {
        for (int i = 0; i < highPolls + lowPolls; ++i)
        {
            PollEntry entry;
            entry.inFlight = &flags[i];
            entry.group = 7;
            entry.parameter = (juce::uint16) (i < highPolls ? highParameters[i] : 20 + i - highPolls);
            entry.poll = [&c, &flags, i, group = entry.group, parameter = entry.parameter]
            { c.queuePollCommand ("queuePoll", group, parameter, &flags[i]); };
            (i < highPolls ? c.getHighPriorityPolls() : c.getLowPriorityPolls()).push_back (entry);
        }
    };
    for (uint16_t parameter = 20; parameter < 20 + lowPolls; ++parameter)
        instrument.setGetValue (7, parameter, { 1 });
    // Every SET of this value fails, also when the transport resends it.
    instrument.scriptAckError (SimulatedInstrument::typeSet, 9, 1, 8, 1000000);
    start();

    const auto criticalBefore = CommProperties::getCriticalCommsErrors().size();
    const auto generalBefore = CommProperties::getCommsErrors().size();
    LogLineRecorder soakLog;

    std::atomic<bool> running { true };
    std::atomic<int> getsQueued { 0 }, setsQueued { 0 }, failingQueued { 0 }, performed { 0 };
    std::atomic<int> unexpectedFailures { 0 }, expectedFailures { 0 }, chainsDone { 0 };

    // A chain queues its next link at the front from inside its completion,
    // as follow-up commands do, while the event thread holds the active entry.
    std::function<void (int)> queueChain = [&] (int remaining)
    {
        comm->addToSendQueue (
            [&, remaining] (SendQueueAction action)
            {
                if (action == SendQueueAction::perform)
                    comm->sendPayloadOfType (2, { 7, 0, 8 }, Comm::ResponseToMsgExpected::yes,
                                             Comm::OnlySendIfConnected::yes, Comm::CommsVersionToUse::inUse);
                else if (action == SendQueueAction::done_success)
                {
                    if (remaining > 0)
                        queueChain (remaining - 1);
                    else
                        ++chainsDone;
                }
                else
                    ++unexpectedFailures;
            },
            "queueChain", Comm::QueuePlacement::front, 0);
    };

    auto writer = [&] (int seed)
    {
        juce::Random random (seed);
        int chainsStarted = 0;
        while (running.load())
        {
            if (comm->getSendQueueSize() > 30)
            {
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
                continue;
            }
            switch (random.nextInt (4))
            {
                case 0:
                    ++getsQueued;
                    comm->queueGetCommand (
                        "queueSoakGet", 7, 5, {}, [&] { ++performed; }, [&] { ++unexpectedFailures; });
                    break;
                case 1:
                    ++setsQueued;
                    comm->queueSetCommand (
                        "queueSoakSet", 7, 5, { (juce::uint8) random.nextInt (256) }, [&] { ++performed; },
                        [&] { ++unexpectedFailures; }, Comm::IsManuallyQueued::yes);
                    break;
                case 2:
                    if (failingQueued.load() < failingSets)
                    {
                        ++failingQueued;
                        comm->queueSetCommand (
                            "queueSoakFailingSet", 9, 1, { 1 }, [&] { ++performed; }, [&] { ++expectedFailures; },
                            Comm::IsManuallyQueued::yes);
                    }
                    break;
                default:
                    if (chainsStarted < 200)
                    {
                        ++chainsStarted;
                        queueChain (3);
                    }
                    break;
            }
            std::this_thread::sleep_for (std::chrono::microseconds (200 + random.nextInt (800)));
        }
        return chainsStarted;
    };

    std::atomic<int> chainsStarted { 0 };
    std::thread first ([&] { chainsStarted += writer (1); });
    std::thread second ([&] { chainsStarted += writer (2); });

    // The message thread asks for tokens all along, sometimes the same one twice.
    std::vector<juce::int64> requested;
    const auto end = juce::Time::getMillisecondCounterHiRes() + soakSeconds * 1000.0;
    juce::int64 token = 100;
    while (juce::Time::getMillisecondCounterHiRes() < end)
    {
        tokens->request (token);
        requested.push_back (token);
        if (token % 7 != 0)
            ++token;
        MessageLoopWait::pumpFor (20);
    }

    running = false;
    first.join();
    second.join();
    comm->getPollingEnabled() = false;
    ASSERT_TRUE (tokens->roundTrip (-1, 20000));
    requested.push_back (-1);

    EXPECT_EQ (tokens->heard, requested);
    EXPECT_EQ (comm->getDeviceDetectionState(), DeviceDetectionState::connected);
    EXPECT_EQ (unexpectedFailures.load(), 0);
    EXPECT_EQ (expectedFailures.load(), failingQueued.load());
    EXPECT_EQ (performed.load(), getsQueued.load() + setsQueued.load() + failingQueued.load());
    EXPECT_EQ (chainsDone.load(), chainsStarted.load());

    int soakGetReplies = 0;
    for (const auto& reply : comm->getReplies())
        if (reply.size() >= 3 && reply[0] == 7 && reply[2] == 5)
            ++soakGetReplies;
    EXPECT_EQ (soakGetReplies, getsQueued.load());

    // Every poll got its answer: no flag is left in flight. A tick that was
    // running as polling was paused may have queued a poll behind the token.
    const auto noneInFlight = [&]
    {
        for (auto& flag : flags)
            if (flag.load())
                return false;
        return true;
    };
    EXPECT_TRUE (MessageLoopWait::until (noneInFlight, 10000));
    for (auto& flag : flags)
        EXPECT_FALSE (flag.load());

    EXPECT_EQ (CommProperties::getCriticalCommsErrors().size(), criticalBefore);
    // One report per failed SET (an error acknowledgement repeated after a
    // resend is reported again), each logged; the list keeps a text that
    // repeats the last one once.
    const juce::String failure ("(queueSoakFailingSet) received ack with error (kErrorInvalidCommand)");
    EXPECT_GE (soakLog.count ("[comms error: " + failure + " ]"), failingQueued.load());
    const auto errors = CommProperties::getCommsErrors();
    ASSERT_EQ (errors.size(), generalBefore + 1);
    EXPECT_EQ (errors[generalBefore], failure);

    // Polls ran all along: each high-priority value was asked for many times.
    const auto requests = instrument.getRequests();
    int highPollRequests = 0;
    for (const auto& r : requests)
        if (r.type() == 2 && r.group() == 7 && r.parameter() == 1)
            ++highPollRequests;
    EXPECT_GT (highPollRequests, soakSeconds * 2);
}

namespace
{
/** The link under load across a switch to MIDI, back to serial, a drop and a
    reconnect to a new instrument. Writers queue commands while the link is
    up, the message thread asks for tokens, polls run all along, and a
    command layer of the test writes every reply into the state tree the way
    a decoder does, through a poster of its own. */
struct CommSoakAcrossReconnectsTest : DetectedLinkFixture
{
    void SetUp() override
    {
        DetectedLinkFixture::SetUp();
        answerPolls (instrument);
        answerPolls (midiInstrument);
        midiInstrument.setSystemInfo (3, 0, 1, 200);
        state.wrapOrCreate (trees.runtime);

        comm->onDerivedInit = [this] (TestComm& c)
        {
            for (int i = 0; i < 3; ++i)
            {
                PollEntry entry;
                entry.inFlight = &flags[i];
                entry.group = 7;
                entry.parameter = (juce::uint16) (i + 1);
                entry.poll = [&c, this, i] { c.queuePollCommand ("queuePoll", 7, (juce::uint16) (i + 1), &flags[i]); };
                c.getHighPriorityPolls().push_back (entry);
            }
        };
        comm->onReply = [this]
        {
            const auto n = ++replies;
            decoder.post ([this, n] { state.valueTree.setProperty ("soakReplies", n, nullptr); });
        };
    }

    void TearDown() override
    {
        comm.reset(); // before the transports and instruments it may use
        DetectedLinkFixture::TearDown();
    }

    static void answerPolls (SimulatedInstrument& target)
    {
        for (int parameter = 1; parameter <= 5; ++parameter)
            target.setGetValue (7, (uint16_t) parameter, { (uint8_t) parameter });
    }

    bool connectedOver (NuvraComm* transport)
    {
        return MessageLoopWait::until (
            [&]
            {
                return comm->getCurrentTransport() == transport && ! comm->isSendBusy() &&
                       comm->getDeviceDetectionState() == DeviceDetectionState::connected &&
                       client->getConnectionStatus() == CommProperties::Connected;
            },
            20000);
    }

    /** Load for a while, then waits until everything queued is done. */
    void runLoad (TokenClient& tokens, std::vector<juce::int64>& requested, int milliseconds)
    {
        std::atomic<bool> running { true };
        auto writer = [&] (int seed)
        {
            juce::Random random (seed);
            while (running.load())
            {
                if (comm->getSendQueueSize() < 20)
                {
                    ++queued;
                    if (random.nextBool())
                        comm->queueGetCommand (
                            "queueSoakGet", 7, 5, {}, [&] { ++performed; }, [&] { ++failed; });
                    else
                        comm->queueSetCommand (
                            "queueSoakSet", 7, 5, { (juce::uint8) random.nextInt (256) }, [&] { ++performed; },
                            [&] { ++failed; }, Comm::IsManuallyQueued::yes);
                }
                std::this_thread::sleep_for (std::chrono::microseconds (300 + random.nextInt (700)));
            }
        };
        std::thread first (writer, 1), second (writer, 2);

        const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;
        while (juce::Time::getMillisecondCounterHiRes() < end)
        {
            tokens.request (nextToken);
            requested.push_back (nextToken++);
            MessageLoopWait::pumpFor (15);
        }
        running = false;
        first.join();
        second.join();

        ASSERT_TRUE (tokens.roundTrip (nextToken, 20000));
        requested.push_back (nextToken++);
    }

    SimulatedInstrument midiInstrument;
    SimulatedMidiTransport midi { midiInstrument };
    std::unique_ptr<SimulatedSerialInstrument> second;
    LumoDeviceProperties state { LumoDeviceProperties::LumoDevicePropertiesId };
    std::atomic<bool> flags[3] = {};
    std::atomic<int> replies { 0 }, queued { 0 }, performed { 0 }, failed { 0 };
    juce::int64 nextToken = 1;
    // Last: its queued writes use the state record.
    MessageThreadPoster decoder;
};
} // namespace

TEST_F (CommSoakAcrossReconnectsTest, SwitchDropAndReconnectUnderLoadWithAReaderOnTheMessageThread)
{
    LogLineRecorder log;
    ViewLikeReader reader (trees.runtime);
    connect();
    TokenClient tokens (trees.runtime);
    std::vector<juce::int64> requested;
    const auto criticalBefore = CommProperties::getCriticalCommsErrors().size();

    runLoad (tokens, requested, 3000);

    // To MIDI and back to serial.
    comm->requestTransport (midi);
    ASSERT_TRUE (connectedOver (&midi));
    EXPECT_TRUE (MessageLoopWait::until ([&] { return client->getFirmwareVersion() == "3.0.1"; }, 5000));
    runLoad (tokens, requested, 3000);

    comm->requestTransport (comm->getSerialComm());
    ASSERT_TRUE (connectedOver (&comm->getSerialComm()));
    runLoad (tokens, requested, 3000);

    // The instrument vanishes; another one turns up on the same port name.
    instrument.hangUp();
    ASSERT_TRUE (waitForStatus (CommProperties::NotConnected));
    second = std::make_unique<SimulatedSerialInstrument>();
    ASSERT_TRUE (second->isReady());
    answerPolls (*second);
    second->setSystemInfo (4, 1, 0, 496);
    ASSERT_NE (juce::File(), second->createLink (devFolder, "ttyACM0"));
    ASSERT_TRUE (connectedOver (&comm->getSerialComm()));
    EXPECT_TRUE (MessageLoopWait::until ([&] { return client->getFirmwareVersion() == "4.1.0"; }, 5000));
    runLoad (tokens, requested, 3000);

    comm->getPollingEnabled() = false;
    EXPECT_EQ (tokens.heard, requested);
    // Every command queued while connected was performed, and only a command
    // whose answer a loaded machine held back past the last resend failed.
    EXPECT_EQ (performed.load(), queued.load());
    EXPECT_LE (failed.load(), log.count ("Comm::packetTimedOut with sequence number: "));
    EXPECT_EQ (CommProperties::getCriticalCommsErrors().size(), criticalBefore);

    // The state tree saw every reply, written on the message thread in order
    // (a poll tick may have run as polling was paused: its reply comes last).
    EXPECT_TRUE (MessageLoopWait::until (
        [&] { return (int) state.valueTree.getProperty ("soakReplies") == replies.load(); }, 10000));
    EXPECT_GT (reader.reads, 60);
}
