// LambdaThread, SignaledThread, LambdaHiResTimer and WatchdogTimer: the small
// building blocks of the link's workers.
#include "device/link/LambdaHiResTimer.h"
#include "device/link/LambdaThread.h"
#include "device/link/SignaledThread.h"
#include "device/link/WatchdogTimer.h"
#include "support/MessageLoopWait.h"
#include "support/ThreadWakeUps.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST (WorkerThreadsTest, LambdaThreadWithoutCallableEndsAtOnce)
{
    LambdaThread thread ("idle");
    thread.startThread();
    EXPECT_TRUE (MessageLoopWait::until ([&] { return ! thread.isThreadRunning(); }, 5000));
    EXPECT_TRUE (thread.stopThread (0));
}

TEST (WorkerThreadsTest, LambdaThreadCallsItsCallableUntilStopped)
{
    std::atomic<int> calls { 0 };
    LambdaThread thread ("busy");
    thread.callable = [&]
    {
        ++calls;
        juce::Thread::sleep (1);
    };
    thread.startThread();
    EXPECT_TRUE (MessageLoopWait::until ([&] { return calls.load() >= 3; }, 5000));
    EXPECT_TRUE (thread.stopThread (5000));
    const int after = calls.load();
    juce::Thread::sleep (20);
    EXPECT_EQ (calls.load(), after);
    EXPECT_EQ (thread.getThreadName(), "busy");
}

TEST (WorkerThreadsTest, SignaledThreadMergesSignalsGivenWhileBusy)
{
    std::atomic<int> runs { 0 };
    juce::WaitableEvent entered, release;
    SignaledThread thread ("DfuCheckThread");
    thread.callable = [&]
    {
        if (++runs == 1)
        {
            entered.signal();
            release.wait (10000);
        }
    };
    thread.startThread();
    thread.signal();
    ASSERT_TRUE (entered.wait (5000));
    thread.signal();
    thread.signal();
    thread.signal();
    release.signal();
    EXPECT_TRUE (MessageLoopWait::until ([&] { return runs.load() == 2; }, 5000));
    MessageLoopWait::pumpFor (100);
    EXPECT_EQ (runs.load(), 2);
}

TEST (WorkerThreadsTest, SignaledThreadStopsPromptlyWhileWaiting)
{
    std::atomic<int> runs { 0 };
    SignaledThread thread ("waiter");
    thread.callable = [&] { ++runs; };
    thread.startThread();
    // One run puts the thread in its loop; asleep after it, it can only be
    // in the wait for the next signal, which the stop has to end.
    thread.signal();
    ASSERT_TRUE (MessageLoopWait::until ([&] { return runs.load() == 1; }, 10000));
    const auto ids = ThreadWakeUps::threadIds ("waiter");
    ASSERT_EQ (ids.size(), 1);
    const auto state = [&] { return ThreadWakeUps::stateOf (ThreadWakeUps::task (ids[0])); };
    ASSERT_TRUE (MessageLoopWait::until ([&] { return state().startsWith ("S"); }, 10000)) << state();

    const auto start = juce::Time::getMillisecondCounter();
    EXPECT_TRUE (thread.stopThread (5000));
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 2500u);
    EXPECT_EQ (runs.load(), 1);
}

TEST (WorkerThreadsTest, HiResTimerCallsItsCallableOffTheMessageThread)
{
    std::atomic<int> calls { 0 };
    std::atomic<bool> onMessageThread { false };
    LambdaHiResTimer timer ("highPriorityPollTimer");
    timer.callable = [&]
    {
        if (juce::MessageManager::existsAndIsCurrentThread())
            onMessageThread = true;
        ++calls;
    };
    timer.startTimer (5);
    EXPECT_TRUE (MessageLoopWait::until ([&] { return calls.load() >= 3; }, 5000));
    timer.stopTimer();
    EXPECT_FALSE (onMessageThread.load());
    EXPECT_EQ (timer.getName(), "highPriorityPollTimer");
}

TEST (WorkerThreadsTest, WatchdogExpiresOnceAfterItsTimeOutAndStaysExpired)
{
    WatchdogTimer watchdog;
    EXPECT_TRUE (watchdog.hasTimedOut.load());

    const auto start = juce::Time::getMillisecondCounter();
    watchdog.start (1000);
    EXPECT_FALSE (watchdog.hasTimedOut.load());
    EXPECT_TRUE (MessageLoopWait::until ([&] { return watchdog.hasTimedOut.load(); }, 10000));
    EXPECT_GE (juce::Time::getMillisecondCounter() - start, 950u);
    EXPECT_FALSE (watchdog.isTimerRunning());
    MessageLoopWait::pumpFor (50);
    EXPECT_TRUE (watchdog.hasTimedOut.load());

    watchdog.start (1000);
    MessageLoopWait::pumpFor (50);
    watchdog.stopTimer();
    MessageLoopWait::pumpFor (1200);
    EXPECT_FALSE (watchdog.hasTimedOut.load());
}

// The link's send thread starts, stops and asks the watchdog while its time
// passes on the message thread: a stop that meets the expiry stays a stop,
// and no start expires before its own time.
TEST (WorkerThreadsTest, WatchdogDrivenFromAnotherThreadKeepsToItsLatestStartOrStop)
{
    WatchdogTimer watchdog;
    std::atomic<bool> done { false };
    std::thread link (
        [&]
        {
            juce::Random random (7);
            for (int i = 0; i < 40; ++i)
            {
                const auto startedAt = juce::Time::getMillisecondCounterHiRes();
                watchdog.start (20);
                // Stopped just before or just after its time, or left to
                // expire, asked all along as the send thread asks it. Once it
                // no longer runs, it has timed out.
                const auto stopAt = startedAt + 15 + random.nextInt (10);
                while (juce::Time::getMillisecondCounterHiRes() < stopAt && watchdog.isTimerRunning())
                    juce::Thread::sleep (1);
                if (! watchdog.isTimerRunning())
                {
                    EXPECT_TRUE (watchdog.hasTimedOut.load()) << i;
                    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - startedAt, 20.0) << i;
                    continue;
                }
                watchdog.stopTimer();
                EXPECT_FALSE (watchdog.isTimerRunning());
                const bool atStop = watchdog.hasTimedOut.load();
                juce::Thread::sleep (40);
                EXPECT_EQ (watchdog.hasTimedOut.load(), atStop) << i;
            }
            done = true;
        });
    EXPECT_TRUE (MessageLoopWait::until ([&] { return done.load(); }, 60000));
    link.join();
}

// A stop leaves the framework's timer to run out, and a new start may leave
// it counting to an earlier start's time: each start still expires at its
// own time, neither at the earlier one nor later than its own.
TEST (WorkerThreadsTest, WatchdogStartedAgainWhileAnEarlierTimeIsPendingExpiresAtItsOwnTime)
{
    struct Case
    {
        const char* name;
        int firstMs, secondMs;
        double notBeforeMs, before; // the second start's expiry, from the second start
    };
    // A later time than the pending one, then an earlier one.
    for (const Case c : { Case { "later", 300, 600, 599.0, 10000.0 }, Case { "earlier", 3000, 100, 99.0, 2500.0 } })
    {
        SCOPED_TRACE (c.name);
        WatchdogTimer watchdog;
        watchdog.start (c.firstMs);
        MessageLoopWait::pumpFor (50);
        watchdog.stopTimer();

        const auto restarted = juce::Time::getMillisecondCounterHiRes();
        watchdog.start (c.secondMs);
        ASSERT_TRUE (MessageLoopWait::until ([&] { return watchdog.hasTimedOut.load(); }, 20000));
        const auto after = juce::Time::getMillisecondCounterHiRes() - restarted;
        EXPECT_GE (after, c.notBeforeMs);
        EXPECT_LT (after, c.before);
        EXPECT_FALSE (watchdog.isTimerRunning());
    }
}
