#include "platform/WakeUpEvent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

TEST (WakeUpEventTest, ASignalIsKeptForOneWaitAndAnUnsignalledWaitTimesOut)
{
    WakeUpEvent event;
    event.signal();
    event.signal(); // signals before a wait merge into one
    EXPECT_TRUE (event.wait (0));
    EXPECT_FALSE (event.wait (0));

    const auto start = juce::Time::getMillisecondCounterHiRes();
    EXPECT_FALSE (event.wait (50));
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - start, 49.0);

    event.signal();
    EXPECT_TRUE (event.wait (-1));
}

TEST (WakeUpEventTest, ASpinIsBoundedByTheTimeOutAndTakesASignalGivenMeanwhile)
{
    using namespace std::chrono_literals;
    WakeUpEvent event;

    // The time-out ends a wait whose spin would run on.
    auto start = juce::Time::getMillisecondCounterHiRes();
    EXPECT_FALSE (event.wait (0, 10s));
    EXPECT_FALSE (event.wait (20, 10s));
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 5000.0);

    // A signal before the wait, and one given while the waiter spins.
    event.signal();
    EXPECT_TRUE (event.wait (0, 1ms));
    std::thread signaller ([&event] { std::this_thread::sleep_for (2ms); event.signal(); });
    EXPECT_TRUE (event.wait (10000, 10s));
    signaller.join();

    // A spin shorter than the time-out goes on to sleep for the rest.
    start = juce::Time::getMillisecondCounterHiRes();
    EXPECT_FALSE (event.wait (50, 1ms));
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - start, 49.0);
}

TEST (WakeUpEventTest, SpinsThatKeepRunningOutPauseSpinningForAWhile)
{
    using namespace std::chrono_literals;
    WakeUpEvent event;
    const auto missOnce = [&event] { EXPECT_FALSE (event.wait (1, 100us)); };

    // Misses broken by a hit do not count together.
    for (int i = 0; i < 3; ++i)
        missOnce();
    event.signal();
    EXPECT_TRUE (event.wait (1, 100us));
    for (int i = 0; i < 3; ++i)
        missOnce();
    EXPECT_TRUE (event.wouldSpin());

    // The fourth in a row pauses spinning for some milliseconds (looked at
    // only when the look comes soon enough to tell), then it comes back.
    const auto beforeFourth = juce::Time::getMillisecondCounterHiRes();
    missOnce();
    const bool spinsNow = event.wouldSpin();
    if (juce::Time::getMillisecondCounterHiRes() - beforeFourth < 4.0)
    {
        EXPECT_FALSE (spinsNow);
    }
    const auto start = juce::Time::getMillisecondCounterHiRes();
    while (! event.wouldSpin() && juce::Time::getMillisecondCounterHiRes() - start < 5000.0)
        std::this_thread::sleep_for (1ms);
    EXPECT_TRUE (event.wouldSpin());
}

class WakeUpEventHandOverTest : public ::testing::TestWithParam<std::chrono::nanoseconds>
{
};

INSTANTIATE_TEST_SUITE_P (SleepingAndSpinning, WakeUpEventHandOverTest,
                          ::testing::Values (std::chrono::nanoseconds::zero(), std::chrono::nanoseconds (2000),
                                             std::chrono::nanoseconds (200000)));

TEST_P (WakeUpEventHandOverTest, HandOversBetweenTwoThreadsLoseNoSignalAndPublishWhatCameBefore)
{
    // Two threads hand a counter back and forth; every step waits (bounded)
    // for the other's signal, so a lost wake-up shows as a failed wait. The
    // waits spin first for the parameter's time: none, shorter than most
    // hand-overs (so signals meet both spinning and sleeping waiters), long.
    const auto spin = GetParam();
    constexpr int rounds = 20000;
    WakeUpEvent toWorker, toMain;
    int shared = 0; // written by one side before its signal, read by the other after its wait
    std::atomic<bool> workerFailed { false };

    std::thread worker (
        [&]
        {
            for (int i = 0; i < rounds; ++i)
            {
                if (! toWorker.wait (10000, spin) || shared != 2 * i + 1)
                {
                    workerFailed = true;
                    toMain.signal();
                    return;
                }
                ++shared;
                toMain.signal();
            }
        });

    bool mainFailed = false;
    for (int i = 0; i < rounds && ! mainFailed && ! workerFailed; ++i)
    {
        ++shared;
        toWorker.signal();
        mainFailed = ! toMain.wait (10000, spin) || (! workerFailed && shared != 2 * i + 2);
    }
    if (mainFailed)
        toWorker.signal(); // lets a waiting worker end
    worker.join();
    EXPECT_FALSE (mainFailed);
    EXPECT_FALSE (workerFailed.load());
}
