#include "support/LumoCommFixture.h"

#include <atomic>
#include <deque>
#include <mutex>

namespace
{
using P = LumoDeviceProperties;

struct LumoCommSynthReloadTest : LumoCommFixture
{
    void SetUp() override
    {
        LumoCommFixture::SetUp();
        // The reload state: scripted answers, then 1 for ever. A packet the
        // transport writes again gets the answer its first writing got.
        instrument.setHandler (SimulatedInstrument::typeGet, 1, 11,
                               [this] (SimulatedInstrument& self, const SimulatedInstrument::Request& r)
                               {
                                   uint8_t state = 1;
                                   {
                                       std::lock_guard<std::mutex> l (lock);
                                       if (r.frame == lastFrame)
                                       {
                                           state = lastAnswer;
                                       }
                                       else if (! reloadAnswers.empty())
                                       {
                                           state = reloadAnswers.front();
                                           reloadAnswers.pop_front();
                                       }
                                       lastFrame = r.frame;
                                       lastAnswer = state;
                                   }
                                   self.sendGetReply (r, 1, 11, { state });
                               });
    }

    void connectQuietly()
    {
        startAndConnect();
        ASSERT_TRUE (waitForIdle());
        forgetRequests();
    }

    std::mutex lock;
    std::deque<uint8_t> reloadAnswers;
    std::vector<uint8_t> lastFrame;
    uint8_t lastAnswer = 1;
};
} // namespace

TEST_F (LumoCommSynthReloadTest, AReloadPollsItsStateUntilItReadsZero)
{
    reloadAnswers = { 1, 1, 0 };
    connectQuietly();

    observer->record.toggleValue (P::TriggerReloadSynthPartPropertyId, false);
    ASSERT_TRUE (waitForRequests (SimulatedInstrument::typeGet, 1, 11, 3));
    ASSERT_TRUE (waitForIdle());

    const auto requests = uniqueRequests();
    ASSERT_EQ (4u, requests.size());
    EXPECT_EQ ((std::vector<uint8_t> { 3, 1, 0, 11, 1 }), requests[0].payload);
    for (size_t i = 1; i < 4; ++i)
        EXPECT_EQ ((std::vector<uint8_t> { 2, 1, 0, 11 }), requests[i].payload);
    EXPECT_FALSE (comm->getReloadState());
}

TEST_F (LumoCommSynthReloadTest, AReloadThatStaysBusyTimesOutAfterASecondAndLeavesOtherTransfersAlone)
{
    connectQuietly();
    const auto started = juce::Time::getMillisecondCounterHiRes();
    observer->record.toggleValue (P::TriggerReloadSynthPartPropertyId, false);

    // Queued behind the reload: a command that is never answered, then a
    // bulk transfer, which the time-out must not touch.
    instrument.setHandler (SimulatedInstrument::typeGet, 7, 99, [] (SimulatedInstrument&, const auto&) {});
    std::atomic<bool> holding { false };
    comm->addToSendQueue (
        [this, &holding] (SendQueueAction action)
        {
            if (action != SendQueueAction::perform)
                return;
            comm->sendPayloadOfType (Comm::getMessageType, { 7, 0, 99 }, Comm::ResponseToMsgExpected::yes,
                                     Comm::OnlySendIfConnected::yes, Comm::CommsVersionToUse::inUse);
            holding = true;
        },
        "neverAnswered", Comm::QueuePlacement::back, 0);
    BulkTransferOperation operation;
    operation.blobType = TYPE_MR_SKR;
    operation.blocks = { { 1, 2, 3 } };
    comm->initBulkTransfer (operation, Comm::QueuePlacement::back, nullptr, nullptr, "queueSeekerData");

    const juce::String timeout = "queueGetReloadSynthPartState -> bulkTransferWatchdogTimer.hasTimedOut ()";
    ASSERT_TRUE (MessageLoopWait::until ([&] { return criticalErrorReported (timeout); }, 20000));
    // The watchdog starts with the first poll, after the trigger.
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - started, 1000.0);
    EXPECT_GE (requestsOf (SimulatedInstrument::typeGet, 1, 11).size(), 2u);

    ASSERT_TRUE (MessageLoopWait::until ([&] { return holding.load(); }, 20000));
    EXPECT_EQ (1, comm->getBulkQueueSize());
}

TEST_F (LumoCommSynthReloadTest, VersionCountersReadAddOneAndWriteBackAtOnce)
{
    instrument.setGetValue (1, 12, { 255 });
    instrument.setGetValue (1, 13, { 7 });
    connectQuietly();

    observer->record.toggleValue (P::TriggerIncSeekerVersionPropertyId, false);
    observer->record.toggleValue (P::TriggerIncModifierVersionPropertyId, false);
    ASSERT_TRUE (waitForRequests (SimulatedInstrument::typeSet, 1, 13));
    ASSERT_TRUE (waitForIdle());

    std::vector<std::vector<uint8_t>> payloads;
    for (const auto& r : uniqueRequests())
        payloads.push_back (r.payload);
    EXPECT_EQ ((std::vector<std::vector<uint8_t>> {
                   { 2, 1, 0, 12 }, { 3, 1, 0, 12, 0 }, { 2, 1, 0, 13 }, { 3, 1, 0, 13, 8 } }),
               payloads);

    // A failed read sends no write.
    forgetRequests();
    instrument.scriptAckError (SimulatedInstrument::typeGet, 1, 12, SimulatedInstrument::errorInvalidParameterId);
    observer->record.toggleValue (P::TriggerIncSeekerVersionPropertyId, false);
    ASSERT_TRUE (MessageLoopWait::until (
        [] { return criticalErrorReported ("queueIncrementSeekerVersion -> SendQueueAction::done_error"); }, 20000));
    ASSERT_TRUE (waitForIdle());
    EXPECT_TRUE (requestsOf (SimulatedInstrument::typeSet, 1, 12).empty());
}
