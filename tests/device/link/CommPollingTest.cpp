/*
 * Runs the link against a simulated instrument and measures how often its two poll lists are
 * walked. The fixture fills the lists with entries whose callables count themselves and queue a
 * poll command; decoded replies lower the outstanding counts again, so their peak shows whether an
 * entry was asked twice without an answer. The single test passes through not connected,
 * connected, paused, resumed and dropped in that order, comparing counter snapshots in each state.
 */
#include "DetectedLinkFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>

namespace
{
constexpr int entryCount = 10;
constexpr juce::uint8 pollGroup = 7;
constexpr juce::uint8 slowGroup = 8;

/** Ten high-priority entries, each counting the polls it queues and the
    replies decoded for it, and keeping the most it ever had outstanding. */
struct CommPollingTest : DetectedLinkFixture
{
    void SetUp() override
    {
        DetectedLinkFixture::SetUp();
        for (int i = 0; i < entryCount; ++i)
            instrument.setGetValue (pollGroup, (uint16_t) (i + 1), { (uint8_t) i });

        comm->onDerivedInit = [this] (TestComm& c)
        {
            for (int i = 0; i < entryCount; ++i)
            {
                PollEntry entry;
                entry.inFlight = &inFlight[(size_t) i];
                entry.group = pollGroup;
                entry.parameter = (juce::uint16) (i + 1);
                entry.poll = [this, &c, i]
                {
                    ++polls[(size_t) i];
                    // Counted before the command is queued, so that a quick reply cannot lower the
                    // count before it was raised.
                    const int now = ++outstanding[(size_t) i];
                    int seen = maxOutstanding.load();
                    // A failed exchange reloads seen, so the loop ends as soon as the stored
                    // maximum is at least now.
                    while (now > seen && ! maxOutstanding.compare_exchange_weak (seen, now))
                    {
                    }
                    c.queuePollCommand ("queueRequestPolledValue", pollGroup, (juce::uint16) (i + 1),
                                        &inFlight[(size_t) i]);
                };
                c.getHighPriorityPolls().push_back (entry);
            }

            PollEntry slow;
            slow.inFlight = &slowInFlight;
            slow.group = slowGroup;
            slow.parameter = 1;
            slow.poll = [this, &c]
            {
                ++slowPolls;
                c.queuePollCommand ("queueRequestSlowValue", slowGroup, 1, &slowInFlight);
            };
            c.getLowPriorityPolls().push_back (slow);
        };
        comm->onDecoded = [this] (const Comm::GetCommand& reply)
        {
            if (reply.length >= 3 && reply.data[0] == pollGroup)
            {
                // The parameter number arrives high byte first and runs from 1 to 10: bytes 0 and
                // 10 give index 9. Other numbers fall outside the range and are skipped.
                const int index = ((reply.data[1] << 8) | reply.data[2]) - 1;
                if (juce::isPositiveAndBelow (index, entryCount))
                    --outstanding[(size_t) index];
            }
        };
    }

    int totalPolls() const
    {
        int n = 0;
        for (const auto& p : polls)
            n += p.load();
        return n;
    }

    // The poll entries and the queued commands hold pointers to these flags.
    std::array<std::atomic<bool>, entryCount> inFlight {};
    std::array<std::atomic<int>, entryCount> polls {};
    std::array<std::atomic<int>, entryCount> outstanding {};
    std::atomic<int> maxOutstanding { 0 };
    std::atomic<bool> slowInFlight { false };
    std::atomic<int> slowPolls { 0 };
};
} // namespace

TEST_F (CommPollingTest, TenHighPriorityEntriesArePolledAboutEightTimesASecondOneAtATimeAndTheLowListOnceASecond)
{
    // Not yet connected: the timers tick but poll nothing.
    plugIn();
    start();
    MessageLoopWait::pumpFor (500);
    EXPECT_EQ (0, totalPolls());
    EXPECT_EQ (0, slowPolls.load());

    enable (true);
    ASSERT_TRUE (waitForStatus (CommProperties::Connected));

    std::array<int, entryCount> before {};
    for (int i = 0; i < entryCount; ++i)
        before[(size_t) i] = polls[(size_t) i].load();
    const auto slowBefore = slowPolls.load();
    // The elapsed time is measured, since a busy machine can pump for longer than the 3000 ms
    // asked for.
    const auto start = juce::Time::getMillisecondCounterHiRes();
    MessageLoopWait::pumpFor (3000);
    const auto seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;

    for (int i = 0; i < entryCount; ++i)
    {
        // For example, 24 polls in 3.0 seconds give a rate of 8.0.
        const double rate = (polls[(size_t) i].load() - before[(size_t) i]) / seconds;
        EXPECT_GE (rate, 4.0) << "entry " << i; // half the nominal rate, for a busy machine
        EXPECT_LE (rate, 8.8) << "entry " << i; // never more than one per 125 ms tick
    }
    // A 2 would mean that an entry was polled again while its earlier request was still
    // unanswered.
    EXPECT_EQ (1, maxOutstanding.load());

    // The low-priority list is walked once a second.
    const double slowRate = (slowPolls.load() - slowBefore) / seconds;
    // In three seconds, 2 to 4 polls pass (0.67 to 1.33 a second), while 1 or 5 fail.
    EXPECT_GE (slowRate, 0.5);
    EXPECT_LE (slowRate, 1.4);

    // Paused polling queues nothing; resumed polling asks every entry again.
    comm->getPollingEnabled() = false;
    MessageLoopWait::pumpFor (300); // the tick in progress finishes
    const auto paused = totalPolls();
    MessageLoopWait::pumpFor (500);
    EXPECT_EQ (paused, totalPolls());
    comm->getPollingEnabled() = true;
    EXPECT_TRUE (MessageLoopWait::until ([&] { return totalPolls() >= paused + entryCount; }, 10000));

    // A dropped link polls nothing.
    instrument.hangUp();
    ASSERT_TRUE (waitForStatus (CommProperties::NotConnected));
    MessageLoopWait::pumpFor (300);
    const auto dropped = totalPolls();
    MessageLoopWait::pumpFor (500);
    EXPECT_EQ (dropped, totalPolls());
}
