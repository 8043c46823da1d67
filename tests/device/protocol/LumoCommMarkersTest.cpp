/*
 * Drives the command layer through a second state record, as a view would, and checks when
 * completion markers queued behind other work are heard. The record's writes become requests to
 * the simulated instrument, and a marker comes back as a property change or a callback on the
 * record. The tests compare the two sides by position in the request list, and also check that
 * polling, which the device lock stops, resumes through a marker or a reconnection. Each test
 * first waits for the traffic of the connection to end, so that what follows is its own.
 */
#include "support/LumoCommFixture.h"

#include <atomic>

namespace
{
using P = LumoDeviceProperties;

// Adds only the listener below; a Hearer keeps a reference to the test and must not outlive it.
struct LumoCommMarkersTest : LumoCommFixture
{
    /** Counts the toggles of a completion property heard by the observer,
        with the instrument's request count at each. */
    struct Hearer : juce::ValueTree::Listener
    {
        Hearer (LumoCommMarkersTest& t, const juce::Identifier& id) : test (t), property (id)
        {
            // The node is looked up by name, so it must already exist: with no such child the tree
            // would be invalid and nothing would ever be heard. Tests therefore construct a Hearer
            // after connecting.
            tree = t.trees.runtime.getChildWithName (P::LumoDevicePropertiesId);
            tree.addListener (this);
        }
        ~Hearer() override { tree.removeListener (this); }

        void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& id) override
        {
            // A ValueTree listener also hears changes in child nodes, so the node is compared as
            // well as the property.
            if (changed == tree && id == property)
            {
                // Once false it stays false, so a single call on another thread is still seen at
                // the end of the test.
                onMessageThread = onMessageThread && juce::MessageManager::existsAndIsCurrentThread();
                // The count doubles as a boundary: a request at index i was made before the marker
                // exactly when i is below it. With the unlock at index 5 and a count of 6, the
                // unlock came first.
                requestsWhenHeard.push_back (test.uniqueRequests().size());
            }
        }

        LumoCommMarkersTest& test;
        juce::Identifier property;
        juce::ValueTree tree;
        std::vector<size_t> requestsWhenHeard;
        bool onMessageThread = true;
    };
};
} // namespace

TEST_F (LumoCommMarkersTest, AMarkerBehindLockedWorkFiresOnceAfterTheLastFollowUpAndTurnsPollingBackOn)
{
    instrument.setSystemInfo (1, 0, 0, 100);
    instrument.setGetValue (1, 12, { 5 });
    startAndConnect();
    ASSERT_TRUE (waitForIdle());
    Hearer hearer (*this, P::SongPullCompletePropertyId);
    // With the connection's requests dropped, index 0 is the lock itself.
    forgetRequests();

    // The flag is read on the next line without pumping the message loop, so the write itself has
    // to turn polling off.
    observer->record.setValue (true, P::DeviceUiLockPropertyId, false);
    EXPECT_FALSE (comm->getPollingEnabled().load());
    // Follow-ups at the front: 40 writes need a second message; the version counter writes back.
    for (int i = 0; i < 40; ++i)
        comm->queueAudioEngineSetCommand ((juce::uint16) (0x1000 + i), 1);
    observer->record.toggleValue (P::TriggerIncSeekerVersionPropertyId, false);
    observer->record.setValue (false, P::DeviceUiLockPropertyId, false);
    // Filed last, the marker has to wait for the unlock and for every follow-up that the earlier
    // work puts in front of it.
    observer->record.toggleValue (P::QueueSongPullCompletePropertyId, false);

    ASSERT_TRUE (MessageLoopWait::until ([&] { return ! hearer.requestsWhenHeard.empty(); }, 20000));
    // Extra time for a second firing to show, since the wait above ends at the first.
    MessageLoopWait::pumpFor (200);
    ASSERT_EQ (1u, hearer.requestsWhenHeard.size());
    EXPECT_TRUE (hearer.onMessageThread);
    EXPECT_TRUE (comm->getPollingEnabled().load());

    // lock, two engine SETs, version GET and SET, unlock: all before the marker fired.
    const auto requests = uniqueRequests();
    ASSERT_GE (requests.size(), 6u);
    EXPECT_GE (hearer.requestsWhenHeard[0], 6u);
    EXPECT_EQ (1, requests[0].group());
    EXPECT_EQ (14, requests[0].parameter());
    EXPECT_EQ ((std::vector<uint8_t> { 1 }), requests[0].data());
    // The version SET and the unlock start at 0, so if either is absent its index stays 0 and the
    // chain of comparisons below fails.
    size_t versionSet = 0, unlock = 0, lastEngineSet = 0;
    for (size_t i = 0; i < requests.size(); ++i)
    {
        if (requests[i].type() == SimulatedInstrument::typeSet && requests[i].group() == 1 &&
            requests[i].parameter() == 12)
            versionSet = i;
        if (requests[i].type() == SimulatedInstrument::typeSet && requests[i].group() == 1 &&
            requests[i].parameter() == 14 && requests[i].data() == std::vector<uint8_t> { 0 })
            unlock = i;
        if (requests[i].type() == SimulatedInstrument::typeSet && requests[i].group() == 2)
            lastEngineSet = i;
    }
    EXPECT_LT (lastEngineSet, versionSet);
    EXPECT_LT (versionSet, unlock);
    EXPECT_LT (unlock, hearer.requestsWhenHeard[0]);
}

TEST_F (LumoCommMarkersTest, PollingRunsAgainAfterAReconnectionThatDroppedItsMarker)
{
    startAndConnect();
    ASSERT_TRUE (waitForIdle());

    // The lock stops polling; its marker waits behind a command that never ends.
    observer->record.setValue (true, P::DeviceUiLockPropertyId, false);
    // The callable does nothing and so never reports an end, which keeps the marker from being
    // reached.
    comm->addToSendQueue ([] (SendQueueAction) {}, "neverAnswered", Comm::QueuePlacement::back, 0);
    observer->record.toggleValue (P::QueueLoadSongCompletePropertyId, false);
    ASSERT_TRUE (MessageLoopWait::until ([this] { return comm->getSendQueueSize() == 1; }, 20000));
    EXPECT_FALSE (comm->getPollingEnabled().load());

    ASSERT_TRUE (comm->dropLink());
    ASSERT_TRUE (comm->connectOverSerial (instrument.getPortPath()));
    // The marker that would have turned polling on went with the lost link, so the new connection
    // has to do it.
    EXPECT_TRUE (comm->getPollingEnabled().load());
    comm->startPollTimers();

    forgetRequests();
    // Two GETs are awaited because the second shows that the poll repeats after an answer.
    EXPECT_TRUE (waitForRequests (SimulatedInstrument::typeGet, 1, 3, 2));
}

TEST_F (LumoCommMarkersTest, MarkersFireInOrderAndTheProgressTextIsAnnouncedEvenWhenUnchanged)
{
    startAndConnect();
    ASSERT_TRUE (waitForIdle());
    std::vector<juce::String> heard;
    observer->record.onTriggerLoadPresetComplete = [&] { heard.push_back ("loadPreset"); };
    observer->record.onTriggerPresetPullComplete = [&] { heard.push_back ("pullPreset"); };
    observer->record.onProgressMessage = [&] (juce::String text) { heard.push_back ("progress " + text); };

    // Switched off by hand, so that the last expectation can hold only if the queued entries turn
    // it on again.
    comm->getPollingEnabled() = false;
    comm->queueProgressMessage ("Downloading Bass");
    // Setting a ValueTree property to an equal value notifies nobody, so the repeated text is
    // heard twice only if the layer forces the announcement.
    comm->queueProgressMessage ("Downloading Bass");
    comm->queuePullPresetCompleteCallback();
    comm->queueLoadPresetCompleteCallback();

    ASSERT_TRUE (MessageLoopWait::until ([&] { return heard.size() >= 4; }, 20000));
    EXPECT_EQ ((std::vector<juce::String> { "progress Downloading Bass", "progress Downloading Bass", "pullPreset",
                                            "loadPreset" }),
               heard);
    EXPECT_TRUE (comm->getPollingEnabled().load());
}

TEST_F (LumoCommMarkersTest, AFailedTransportCommandLetsTheTransportStateBePolledAgain)
{
    startAndConnect();
    ASSERT_TRUE (waitForIdle());
    // Raised by hand as if a GET of the transport state were out. A poll is not asked again while
    // its flag is up, so the failed command has to lower it.
    comm->flag (LumoReplyDecoder::InFlight::transportState) = true;
    instrument.scriptAckError (SimulatedInstrument::typeSet, 7, 2, SimulatedInstrument::errorInvalidCommand);

    const auto criticalBefore = CommProperties::getCriticalCommsErrors().size();
    observer->record.setValue (6, P::TransportCommandPropertyId, false);
    ASSERT_TRUE (waitForRequests (SimulatedInstrument::typeSet, 7, 2));
    ASSERT_TRUE (MessageLoopWait::until (
        [this] { return ! comm->flag (LumoReplyDecoder::InFlight::transportState).load(); }, 20000));
    // The refused command must not count as a critical communication error, hence the comparison
    // with the count taken before it.
    EXPECT_EQ (criticalBefore, CommProperties::getCriticalCommsErrors().size());
}
