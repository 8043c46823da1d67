#include "device/link/CommLinkFixture.h"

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

    std::atomic<bool> running{ true };
    std::atomic<int> getsQueued{ 0 }, setsQueued{ 0 }, failingQueued{ 0 }, performed{ 0 };
    std::atomic<int> unexpectedFailures{ 0 }, expectedFailures{ 0 }, chainsDone{ 0 };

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
                    "queueSoakSet", 7, 5, { (juce::uint8)random.nextInt (256) }, [&] { ++performed; },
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

    std::atomic<int> chainsStarted{ 0 };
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
    // One report per failed SET; an error acknowledgement repeated after a
    // resend is reported again.
    const auto errors = CommProperties::getCommsErrors();
    EXPECT_GE (errors.size(), generalBefore + failingQueued.load());
    for (int i = generalBefore; i < errors.size(); ++i)
        EXPECT_EQ (errors[i], "(queueSoakFailingSet) received ack with error (kErrorInvalidCommand)") << i;

    // Polls ran all along: each high-priority value was asked for many times.
    const auto requests = instrument.getRequests();
    int highPollRequests = 0;
    for (const auto& r : requests)
        if (r.type() == 2 && r.group() == 7 && r.parameter() == 1)
            ++highPollRequests;
    EXPECT_GT (highPollRequests, soakSeconds * 2);
}
