#include "support/LumoCommFixture.h"

#include "support/LogLineRecorder.h"

#include <atomic>

namespace
{
using Record = std::array<uint8_t, 3>;

/** The records of every sound-engine SET the instrument received, in order. */
std::vector<std::vector<Record>> engineSets (const std::vector<SimulatedInstrument::Request>& requests)
{
    std::vector<std::vector<Record>> messages;
    for (const auto& r : requests)
    {
        if (r.type() != SimulatedInstrument::typeSet || r.group() != 2)
            continue;
        std::vector<Record> records;
        for (size_t i = 2; i + 3 <= r.payload.size(); i += 3)
            records.push_back ({ r.payload[i], r.payload[i + 1], r.payload[i + 2] });
        messages.push_back (records);
    }
    return messages;
}

struct LumoCommWriteBackTest : LumoCommFixture
{
    void connectQuietly()
    {
        startAndConnect();
        comm->getPollingEnabled() = false;
        ASSERT_TRUE (waitForIdle());
        forgetRequests();
    }

    /** Runs work inside a send action on the send thread. With release the
        action frees the send slot afterwards; without it, the slot stays
        taken, so everything queued meanwhile waits behind it. */
    void runOnSendThread (std::function<void()> work, bool release)
    {
        std::atomic<bool> ran { false };
        comm->addToSendQueue (
            [this, &ran, work = std::move (work), release] (SendQueueAction action)
            {
                if (action != SendQueueAction::perform)
                    return;
                work();
                if (release)
                    comm->resetActiveSendEvent();
                // Last: once the test sees it, it may end and take the link away.
                ran = true;
            },
            "testAction", Comm::QueuePlacement::back, 0);
        ASSERT_TRUE (MessageLoopWait::until ([&] { return ran.load(); }, 20000));
    }
};
} // namespace

TEST_F (LumoCommWriteBackTest, FortyKitWritesGoOutAsTwoCoalescedSetsTheSecondAheadOfLaterCommands)
{
    instrument.setSystemInfo (1, 0, 0, 100);
    connectQuietly();
    ASSERT_EQ (100, comm->getMaxPayloadSize());

    // Filed while the send slot is taken, with a GET queued behind them.
    runOnSendThread (
        [this]
        {
            for (int i = 0; i < 40; ++i)
                comm->queueAudioEngineSetCommand ((juce::uint16) (0x1000 + i), (juce::uint8) i);
            comm->queueGetCommand ("queueRequestTransportState", 7, 1, {}, nullptr, nullptr);
        },
        true);
    ASSERT_TRUE (
        MessageLoopWait::until ([this] { return ! requestsOf (SimulatedInstrument::typeGet, 7).empty(); }, 20000));
    ASSERT_TRUE (waitForIdle());

    const auto requests = uniqueRequests();
    const auto sets = engineSets (requests);
    ASSERT_EQ (2u, sets.size());
    EXPECT_EQ (33u, sets[0].size());
    EXPECT_EQ (7u, sets[1].size());
    int i = 0;
    for (const auto& message : sets)
        for (const auto& record : message)
        {
            EXPECT_EQ ((Record { 0x10, (uint8_t) i, (uint8_t) i }), record);
            ++i;
        }

    // The rest went out before the GET that was queued before it.
    ASSERT_EQ (3u, requests.size());
    EXPECT_EQ (SimulatedInstrument::typeGet, requests.back().type());
    EXPECT_FALSE (comm->isWriteBackScheduled (LumoMode::Drums));
}

TEST_F (LumoCommWriteBackTest, RecordsOfAQueueDroppedWithTheLinkAreSentInOrderAsTheLinkReconnects)
{
    connectQuietly();

    // The send action of record A waits behind a command that never ends.
    runOnSendThread ([this] { comm->queueAudioEngineSetCommand (0x5000, 0xA0); }, false);
    EXPECT_TRUE (comm->isWriteBackScheduled (LumoMode::Mixer));

    ASSERT_TRUE (comm->dropLink());
    EXPECT_FALSE (comm->isWriteBackScheduled (LumoMode::Mixer));
    EXPECT_EQ (1, comm->getWriteBackQueueSize (LumoMode::Mixer));

    // B is filed while the link is down and waits.
    comm->queueAudioEngineSetCommand (0x5001, 0xB0);
    EXPECT_FALSE (comm->isWriteBackScheduled (LumoMode::Mixer));

    // They go out as the link connects, without waiting for another edit.
    ASSERT_TRUE (comm->connectOverSerial (instrument.getPortPath()));
    comm->getPollingEnabled() = false;
    ASSERT_TRUE (MessageLoopWait::until ([this] { return ! engineSets (uniqueRequests()).empty(); }, 20000));
    ASSERT_TRUE (settle());

    const auto sets = engineSets (uniqueRequests());
    ASSERT_EQ (1u, sets.size());
    EXPECT_EQ ((std::vector<Record> { { 0x50, 0x00, 0xA0 }, { 0x50, 0x01, 0xB0 } }), sets[0]);
    EXPECT_FALSE (comm->isWriteBackScheduled (LumoMode::Mixer));
    EXPECT_EQ (0, comm->getWriteBackQueueSize (LumoMode::Mixer));
}

TEST_F (LumoCommWriteBackTest, ALongDragWhileDisconnectedKeepsEveryFieldsLatestValueAndTheUpdatesAfterThem)
{
    connectQuietly();
    ASSERT_TRUE (comm->dropLink());

    // Fields set once, an update, then a drag of one field far longer than
    // any queue would hold record by record, then the update that follows it.
    comm->queueAudioEngineSetCommand (0x2001, 11);
    comm->queueAudioEngineSetCommand (0x2002, 22);
    comm->queueAudioEngineUpdateSynthPatchCommand (LumoMode::Bass);
    comm->queueAudioEngineSetCommand (0x2003, 33);
    for (int i = 0; i < 20000; ++i)
        comm->queueAudioEngineSetCommand (0x2010, (juce::uint8) i);
    comm->queueAudioEngineUpdateSynthPatchCommand (LumoMode::Bass);
    comm->queueAudioEngineUpdateSynthPatchCommand (LumoMode::Bass);
    // The field edited first moves on too: its latest value still comes
    // before the update filed after its first edit.
    comm->queueAudioEngineSetCommand (0x2001, 12);
    EXPECT_EQ (6, comm->getWriteBackQueueSize (LumoMode::Bass));

    ASSERT_TRUE (comm->connectOverSerial (instrument.getPortPath()));
    comm->getPollingEnabled() = false;
    ASSERT_TRUE (MessageLoopWait::until ([this] { return comm->getWriteBackQueueSize (LumoMode::Bass) == 0; }, 30000));
    ASSERT_TRUE (settle());
    std::vector<Record> sent;
    for (const auto& message : engineSets (uniqueRequests()))
        sent.insert (sent.end(), message.begin(), message.end());
    EXPECT_EQ ((std::vector<Record> { { 0x20, 0x01, 12 },
                                      { 0x20, 0x02, 22 },
                                      { 0x00, 0x01, 1 },
                                      { 0x20, 0x03, 33 },
                                      { 0x20, 0x10, (uint8_t) (19999 & 0xff) },
                                      { 0x00, 0x01, 1 } }),
               sent);
}

TEST_F (LumoCommWriteBackTest, WritesOfOnePartShareAMessageAndPartsGoInTheOrderFirstWritten)
{
    connectQuietly();
    runOnSendThread (
        [this]
        {
            comm->queueAudioEngineSetCommand (0x4005, 1);
            comm->queueAudioEngineSetCommand (0x5000, 200);
            comm->queueAudioEngineSetCommand (0x4006, 2);
            comm->queueAudioEngineUpdateSynthPatchCommand (LumoMode::Mixer);
        },
        true);
    ASSERT_TRUE (MessageLoopWait::until ([this] { return engineSets (uniqueRequests()).size() >= 2; }, 20000));

    const auto sets = engineSets (uniqueRequests());
    ASSERT_EQ (2u, sets.size());
    EXPECT_EQ ((std::vector<Record> { { 0x40, 0x05, 1 }, { 0x40, 0x06, 2 } }), sets[0]);
    EXPECT_EQ ((std::vector<Record> { { 0x50, 0x00, 200 }, { 0x00, 0x01, 4 } }), sets[1]);
}

TEST_F (LumoCommWriteBackTest, FilingRoutesByAddressAndIgnoresWhatNamesNoQueue)
{
    start();
    comm->setConnectedForTest(); // the send thread cannot send: the port is closed

    // Addresses outside every block, and update commands for no part.
    for (juce::uint16 field : { 0x0000, 0x0001, 0x10dd, 0x2080, 0x30ff, 0x4fff, 0x5034, 0xffff })
        comm->queueAudioEngineSetCommand (field, 1);
    comm->queueAudioEngineUpdateSynthPatchCommand (5);
    comm->queueAudioEngineUpdateSynthPatchCommand (-1);
    for (int part = 0; part < LumoComm::numWriteBackQueues; ++part)
        EXPECT_EQ (0, comm->getWriteBackQueueSize (part)) << part;

    // The update command bound to "updateCommand" files on the part it names.
    {
        ValueTreeWrapper::ScopedAnnounceUnchanged announce (observer->record);
        observer->record.setValue (4, LumoDeviceProperties::UpdateCommandPropertyId, false);
    }
    EXPECT_EQ (1, comm->getWriteBackQueueSize (LumoMode::Mixer));

    // The part settings of the state record file mixer field writes; the
    // Drums delay has no field.
    observer->record.setVolume (LumoMode::Lead, 17);
    observer->record.setDelay (LumoMode::Drums, 18);
    EXPECT_EQ (2, comm->getWriteBackQueueSize (LumoMode::Mixer));
}

TEST_F (LumoCommWriteBackTest, ADrainThatCannotSendKeepsItsRecordsAndFreesTheQueue)
{
    start();
    LogLineRecorder log;
    comm->setConnectedForTest();
    comm->queueAudioEngineSetCommand (0x2001, 5);
    comm->queueAudioEngineSetCommand (0x2002, 6);
    ASSERT_TRUE (comm->isWriteBackScheduled (LumoMode::Bass));

    // A payload size with no room for one record: nothing is sent, nothing lost, no loop.
    comm->setMaxPayloadSize (3);
    comm->dequeueAudioEngineSetCommands (LumoMode::Bass);
    EXPECT_FALSE (comm->isWriteBackScheduled (LumoMode::Bass));
    EXPECT_EQ (2, comm->getWriteBackQueueSize (LumoMode::Bass));
    EXPECT_EQ (1, log.count ("holds no record; nothing sent"));

    // A drain that finds the link gone takes nothing and frees the queue.
    comm->queueAudioEngineSetCommand (0x2003, 7);
    ASSERT_TRUE (comm->isWriteBackScheduled (LumoMode::Bass));
    comm->setDeviceDetectionState (DeviceDetectionState::getList);
    comm->setMaxPayloadSize (100);
    comm->dequeueAudioEngineSetCommands (LumoMode::Bass);
    EXPECT_FALSE (comm->isWriteBackScheduled (LumoMode::Bass));
    EXPECT_EQ (3, comm->getWriteBackQueueSize (LumoMode::Bass));
}
