/*
 * Checks how the command layer polls the instrument and what it does when a polled value
 * contradicts one the user has just set. A tick queues GETs for entries that are not already in
 * flight; a reply lowers the entry's flag and its value goes to the tree on the message thread. A
 * SET marks its entry as pending with a value and a send time, and until the instrument agrees or
 * the hold runs out, differing replies are ignored. The tests reach into the live entries and
 * replace the millisecond clock, so the hold can be tested without waiting for it.
 */
#include "support/LumoCommFixture.h"

#include <atomic>

namespace
{
using InFlight = LumoReplyDecoder::InFlight;

/** The command layer against the simulated instrument; the tests stop the
    poll timers, so each tick is the test's. */
struct LumoCommPollingTest : LumoCommFixture
{
    // Resends of one request count once, so the result is the number of times the layer decided to
    // ask.
    int distinctGets (int group, int parameter) const
    {
        return (int) requestsOf (SimulatedInstrument::typeGet, group, parameter).size();
    }

    /** Waits until the reply to one high-priority poll has been decoded and its write has run. */
    void pollOnce (InFlight which)
    {
        // One tick asks for every high-priority entry that is free, but only the given flag is
        // awaited. The flag drops when the reply is decoded, before the tree is written, so the
        // queue and the posted messages are run out as well. A failed ASSERT leaves only this
        // helper, not the calling test.
        comm->tickHighPriority();
        ASSERT_TRUE (MessageLoopWait::until ([this, which] { return ! comm->flag (which).load(); }, 20000));
        ASSERT_TRUE (waitForIdle());
        ASSERT_TRUE (MessageLoopWait::runPostedMessages (20000));
    }

    void pollTempoOnce() { pollOnce (InFlight::tempo); }

    float treeTempo() const
    {
        return (float) (double) observer->record.valueTree.getProperty (LumoDeviceProperties::TempoPropertyId);
    }

    // Returns the live entry, so later reads see the hold change. The lookup result is
    // dereferenced directly, so the group and parameter must name an entry of the high-priority
    // list.
    PollEntry& tempoEntry() { return *comm->findHighPriorityPoll (7, 7); }

    PollEntry& bassVolumeEntry()
    {
        return *comm->findHighPriorityPoll (2, LumoCommandSet::volumeField (LumoMode::Bass));
    }

    void pollBassVolumeOnce() { pollOnce (InFlight::bassVolume); }

    int treeBassVolume() const
    {
        return (int) observer->record.getModeChild (LumoMode::Bass)
            .getProperty (LumoDeviceProperties::VolumePropertyId);
    }

    /** The Bass volume bytes of the sound-engine SETs, which carry fields in their header and their data. */
    std::vector<int> bassVolumeWrites() const
    {
        // The first field sits in the request's parameter with its value in data[0]; further
        // fields follow as three bytes each: high byte, low byte, value. With parameter 0x5010 and
        // data { 7, 0x50, 0x08, 230 }, field 0x5010 gets 7 and field 0x5008 gets 230. Empty data
        // and an incomplete last triple add nothing. Values come out in request order, so back()
        // is the latest write.
        const auto field = LumoCommandSet::volumeField (LumoMode::Bass);
        std::vector<int> values;
        for (const auto& r : requestsOf (SimulatedInstrument::typeSet, 2))
        {
            const auto data = r.data();
            if (r.parameter() == field && ! data.empty())
                values.push_back (data[0]);
            for (size_t i = 1; i + 2 < data.size(); i += 3)
                if (((data[i] << 8) | data[i + 1]) == field)
                    values.push_back (data[i + 2]);
        }
        return values;
    }
};
} // namespace

TEST_F (LumoCommPollingTest, ListsHoldTheirEntriesInOrder)
{
    // No connection is made: the lists have to be complete after init alone, with no hold on any
    // entry.
    start();
    const std::vector<std::pair<int, int>> high { { 1, 3 },      { 7, 1 },      { 7, 7 },      { 3, 20 },
                                                  { 2, 0x5010 }, { 2, 0x5008 }, { 2, 0x5018 }, { 2, 0x5000 } };
    const std::vector<std::pair<int, int>> low { { 3, 15 }, { 7, 8 } };

    ASSERT_EQ (high.size(), comm->getHighPriorityPolls().size());
    for (size_t i = 0; i < high.size(); ++i)
    {
        const auto& entry = comm->getHighPriorityPolls()[i];
        EXPECT_EQ (high[i], std::make_pair ((int) entry.group, (int) entry.parameter)) << i;
        EXPECT_NE (nullptr, entry.inFlight);
        EXPECT_FALSE (entry.pendingSet.load());
        EXPECT_EQ (0u, entry.pendingSince.load());
    }
    ASSERT_EQ (low.size(), comm->getLowPriorityPolls().size());
    for (size_t i = 0; i < low.size(); ++i)
        EXPECT_EQ (low[i], std::make_pair ((int) comm->getLowPriorityPolls()[i].group,
                                           (int) comm->getLowPriorityPolls()[i].parameter));
}

TEST_F (LumoCommPollingTest, AnUnansweredPollIsAskedOnceWhateverTheTicksAndNoneWhileNotConnectedOrDisabled)
{
    // The transport state is never answered: its GET stays in flight.
    instrument.setHandler (SimulatedInstrument::typeGet, 7, 1, [] (SimulatedInstrument&, const auto&) {});

    // Started but not connected, so the ticks below must leave the send queue empty.
    start();
    comm->stopPollTimers();
    for (int i = 0; i < 20; ++i)
    {
        comm->tickHighPriority();
        comm->tickLowPriority();
    }
    EXPECT_EQ (0, comm->getSendQueueSize());

    ASSERT_TRUE (comm->connectOverSerial (instrument.getPortPath()));
    ASSERT_TRUE (settle());
    // Connecting sends requests of its own, so the disabled ticks are measured against this count
    // rather than zero.
    const auto afterConnection = uniqueRequests().size();

    comm->getPollingEnabled() = false;
    for (int i = 0; i < 20; ++i)
        comm->tickHighPriority();
    EXPECT_EQ (0, comm->getSendQueueSize());
    MessageLoopWait::pumpFor (100);
    EXPECT_EQ (afterConnection, uniqueRequests().size());

    comm->getPollingEnabled() = true;
    for (int i = 0; i < 20; ++i)
        comm->tickHighPriority();
    // The wait ends at the first GET; the pause after it gives a wrongly repeated one time to
    // arrive.
    ASSERT_TRUE (MessageLoopWait::until ([this] { return distinctGets (7, 1) >= 1; }, 20000));
    MessageLoopWait::pumpFor (150); // well inside the transport's first resend time

    EXPECT_EQ (1, distinctGets (7, 1));
    // The active part, answered, was asked again on a later tick.
    EXPECT_GE (distinctGets (1, 3), 1);
}

TEST_F (LumoCommPollingTest, APolledTempoReachesOtherRecordsOnTheMessageThreadAndIsNotSentBack)
{
    instrument.setGetValue (7, 7, { 0x23, 0x28 }); // 9000: 90 beats per minute

    // Atomics, because the callback would run on another thread in the very case this test is
    // meant to catch.
    std::atomic<int> heard { 0 };
    std::atomic<float> heardTempo { 0.0f };
    std::atomic<bool> offMessageThread { false };

    startAndConnect();
    observer->record.onTempo = [&] (float tempo)
    {
        if (! juce::MessageManager::existsAndIsCurrentThread())
            offMessageThread = true;
        heardTempo = tempo;
        ++heard;
    };

    pollTempoOnce();
    ASSERT_TRUE (MessageLoopWait::until ([&] { return heard.load() > 0; }, 20000));
    EXPECT_FLOAT_EQ (90.0f, heardTempo.load());
    EXPECT_FALSE (offMessageThread.load());

    // The tree write could itself be taken for a user's change and sent out; the pause lets such a
    // SET show.
    MessageLoopWait::pumpFor (200);
    EXPECT_TRUE (requestsOf (SimulatedInstrument::typeSet, 7).empty());
}

TEST_F (LumoCommPollingTest, ADifferingTempoIsHeldForTwoSecondsAfterItsSetAndAnEqualOneClearsTheHoldAtOnce)
{
    std::atomic<juce::uint32> offset { 0 };
    startAndConnect();
    // The clock is tied to the entry's own send time, so the age of the hold always equals offset:
    // 500 means sent half a second ago, whatever the real time.
    comm->setMillisecondClock ([this, &offset] { return tempoEntry().pendingSince.load() + offset.load(); });

    // The user sets 100; the instrument still answers 120.
    observer->record.setValue (100.0f, LumoDeviceProperties::TempoPropertyId, false);
    ASSERT_TRUE (waitForRequests (SimulatedInstrument::typeSet, 7, 7, 1));
    ASSERT_TRUE (waitForIdle());
    EXPECT_TRUE (tempoEntry().pendingSet.load());
    // Zero is the send time of an entry that has sent nothing, so a real send must be stored as
    // non-zero, even with this clock, which reads 0 while both of its parts are 0.
    EXPECT_NE (0u, tempoEntry().pendingSince.load());
    // Tempo travels in hundredths, high byte first: 100 * 100 = 10000 = 0x2710.
    EXPECT_EQ ((std::vector<uint8_t> { 0x27, 0x10 }), requestsOf (SimulatedInstrument::typeSet, 7).back().data());

    // Inside the two seconds: the reply of 120 is dropped and the hold stays.
    offset = 500;
    pollTempoOnce();
    EXPECT_FLOAT_EQ (100.0f, treeTempo());
    EXPECT_TRUE (tempoEntry().pendingSet.load());

    // Past the two seconds: the instrument's 120 replaces the user's 100 and the hold ends.
    offset = 2100;
    pollTempoOnce();
    EXPECT_FLOAT_EQ (120.0f, treeTempo());
    EXPECT_FALSE (tempoEntry().pendingSet.load());

    // Set 90 and have the instrument agree: the hold ends with the first reply.
    instrument.setGetValue (7, 7, { 0x23, 0x28 });
    observer->record.setValue (90.0f, LumoDeviceProperties::TempoPropertyId, false);
    ASSERT_TRUE (waitForRequests (SimulatedInstrument::typeSet, 7, 7, 2));
    ASSERT_TRUE (waitForIdle());
    // Checked first, so that the hold found cleared below was really there.
    ASSERT_TRUE (tempoEntry().pendingSet.load());
    // One millisecond old, so only the agreeing reply can have ended the hold, not its age.
    offset = 1;
    pollTempoOnce();
    EXPECT_FALSE (tempoEntry().pendingSet.load());
    EXPECT_FLOAT_EQ (90.0f, treeTempo());
}

TEST_F (LumoCommPollingTest, ALostLinkForgetsTheValueJustSet)
{
    startAndConnect();
    comm->setMillisecondClock ([] { return juce::Time::getMillisecondCounter(); });

    observer->record.setValue (80.0f, LumoDeviceProperties::TempoPropertyId, false);
    ASSERT_TRUE (waitForRequests (SimulatedInstrument::typeSet, 7, 7, 1));
    ASSERT_TRUE (waitForIdle());
    ASSERT_TRUE (tempoEntry().pendingSet.load());

    ASSERT_TRUE (comm->dropLink());
    // All three fields return to their unused state: no hold, no send time, and -1 for no value.
    EXPECT_FALSE (tempoEntry().pendingSet.load());
    EXPECT_EQ (0u, tempoEntry().pendingSince.load());
    EXPECT_EQ (-1, (int) tempoEntry().pendingValue);

    // After reconnecting, the instrument's own tempo is taken at once.
    ASSERT_TRUE (comm->connectOverSerial (instrument.getPortPath()));
    ASSERT_TRUE (settle());
    // Leaves pollOnce as the only source of ticks.
    comm->stopPollTimers();
    pollTempoOnce();
    // Had the hold on 80 survived the lost link, a differing reply this soon after the SET could
    // be refused.
    EXPECT_FLOAT_EQ (120.0f, treeTempo());
}

TEST_F (LumoCommPollingTest, AVolumeJustWrittenWinsOverAStaleVolumePollUntilTheInstrumentAgreesOrTheHoldEnds)
{
    std::atomic<juce::uint32> offset { 0 };
    startAndConnect();
    // As in the tempo test, offset is the age of the hold, here that of the Bass volume entry.
    comm->setMillisecondClock ([this, &offset] { return bassVolumeEntry().pendingSince.load() + offset.load(); });

    // The user turns Bass up to 230; the instrument still answers 200.
    observer->record.setVolume (LumoMode::Bass, 230);
    ASSERT_TRUE (MessageLoopWait::until ([this] { return ! bassVolumeWrites().empty(); }, 20000));
    ASSERT_TRUE (waitForIdle());
    EXPECT_EQ (230, bassVolumeWrites().back());
    EXPECT_TRUE (bassVolumeEntry().pendingSet.load());
    EXPECT_NE (0u, bassVolumeEntry().pendingSince.load());

    offset = 500;
    pollBassVolumeOnce();
    EXPECT_EQ (230, treeBassVolume());
    EXPECT_TRUE (bassVolumeEntry().pendingSet.load());

    // Taken from the layer's own constant, so the test stays just past the hold if its length
    // changes.
    offset = LumoComm::justSetHoldMs + 100;
    pollBassVolumeOnce();
    EXPECT_EQ (200, treeBassVolume());

    // Set 210 and have the instrument agree: the hold ends with the first reply.
    instrument.setGetValue (2, LumoCommandSet::volumeField (LumoMode::Bass), { 210 });
    observer->record.setVolume (LumoMode::Bass, 210);
    // back() needs a non-empty list, which the 230 found above guarantees; the wait is for a new
    // latest write, not for the first one.
    ASSERT_TRUE (MessageLoopWait::until ([this] { return bassVolumeWrites().back() == 210; }, 20000));
    ASSERT_TRUE (waitForIdle());
    ASSERT_TRUE (bassVolumeEntry().pendingSet.load());
    offset = 1;
    pollBassVolumeOnce();
    EXPECT_FALSE (bassVolumeEntry().pendingSet.load());
    EXPECT_EQ (210, treeBassVolume());
}

namespace
{
/** A polled setting as the user changes it and the page shows it. */
struct PolledSetting
{
    juce::uint8 group;
    juce::uint16 parameter;
    InFlight flag;
    // userSets writes through the observer's record, as a view does, and shown reads the same
    // record back as an int, so one scenario serves values stored in different types and places.
    std::function<void (LumoDeviceProperties&, int value)> userSets;
    std::function<int (LumoDeviceProperties&)> shown;
    int first, second; // what the user sets; the instrument answers neither
};

// Whole tempos, so the conversion to int in shown loses nothing. An undone change would show the
// instrument's 120 instead of 90.
const PolledSetting tempoSetting {
    7,
    7,
    InFlight::tempo,
    [] (LumoDeviceProperties& r, int v) { r.setValue ((float) v, LumoDeviceProperties::TempoPropertyId, false); },
    [] (LumoDeviceProperties& r)
    { return (int) (double) r.valueTree.getProperty (LumoDeviceProperties::TempoPropertyId); },
    100,
    90
};
const PolledSetting volumeSetting {
    2,
    LumoCommandSet::volumeField (LumoMode::Bass),
    InFlight::bassVolume,
    [] (LumoDeviceProperties& r, int v) { r.setVolume (LumoMode::Bass, (juce::uint8) v); },
    [] (LumoDeviceProperties& r)
    { return (int) r.getModeChild (LumoMode::Bass).getProperty (LumoDeviceProperties::VolumePropertyId); },
    230,
    240
};
// The third case is an integer property of the main record, with neither the tempo's scaling nor
// the volume's mode child.
const PolledSetting partSetting {
    LumoCommandSet::kGroupSystem,
    LumoCommandSet::kSystemActiveMode,
    InFlight::activePart,
    [] (LumoDeviceProperties& r, int v) { r.setValue (v, LumoDeviceProperties::ActiveModePropertyId, false); },
    [] (LumoDeviceProperties& r) { return (int) r.valueTree.getProperty (LumoDeviceProperties::ActiveModePropertyId); },
    2,
    3
};

/** An earlier value went out and the instrument never agreed; its hold has
    passed. The user then files a new value while a poll is on its way, and
    the poll is answered before the new value's write: the new value stays. */
void aPollBetweenTheFilingAndTheWriteKeepsTheNewValue (LumoCommPollingTest& t, const PolledSetting& s)
{
    t.startAndConnect();
    auto& entry = *t.comm->findHighPriorityPoll (s.group, s.parameter);
    // The real clock will do here, because the test moves the send time back by hand instead of
    // moving the clock.
    t.comm->setMillisecondClock ([] { return juce::Time::getMillisecondCounter(); });

    s.userSets (t.observer->record, s.first);
    ASSERT_TRUE (t.settle());
    // The scenario needs a first value that was sent and never confirmed; without both marks there
    // would be no old hold to expire.
    ASSERT_TRUE (entry.pendingSet.load());
    ASSERT_NE (entry.pendingSince.load(), 0u);
    // That send is long past: its hold is over.
    entry.pendingSince = juce::Time::getMillisecondCounter() - LumoComm::justSetHoldMs - 100;

    // The order matters: the GET is queued before the new value is filed, so its reply carries the
    // instrument's old value while the new one is still unsent. The expired send time belongs to
    // the first value and must not be used to judge the second.
    t.comm->tickHighPriority();
    s.userSets (t.observer->record, s.second);
    ASSERT_TRUE (MessageLoopWait::until ([&] { return ! t.comm->flag (s.flag).load(); }, 20000));
    // Lets the new value's write go out and the posted tree writes run, so a late overwrite would
    // be seen too.
    ASSERT_TRUE (t.settle());
    EXPECT_EQ (s.shown (t.observer->record), s.second);
}
} // namespace

// The tempo has a parameter and a SET of its own, so the hold is tested here in its simplest form.
TEST_F (LumoCommPollingTest, APollBetweenANewTempoAndItsWriteNeverUndoesIt)
{
    aPollBetweenTheFilingAndTheWriteKeepsTheNewValue (*this, tempoSetting);
}

// The volume leaves as a field of a sound-engine SET, possibly together with other fields, yet its
// poll entry must be protected in the same way.
TEST_F (LumoCommPollingTest, APollBetweenANewVolumeAndItsWriteNeverUndoesIt)
{
    aPollBetweenTheFilingAndTheWriteKeepsTheNewValue (*this, volumeSetting);
}

// The active part is polled first in the list and is held like the other two, though it is a
// choice and not a level.
TEST_F (LumoCommPollingTest, APollBetweenANewActivePartAndItsWriteNeverUndoesIt)
{
    aPollBetweenTheFilingAndTheWriteKeepsTheNewValue (*this, partSetting);
}
