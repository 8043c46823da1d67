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

TEST (WakeUpEventTest, HandOversBetweenTwoThreadsLoseNoSignalAndPublishWhatCameBefore)
{
    // Two threads hand a counter back and forth; every step waits (bounded)
    // for the other's signal, so a lost wake-up shows as a failed wait.
    constexpr int rounds = 20000;
    WakeUpEvent toWorker, toMain;
    int shared = 0; // written by one side before its signal, read by the other after its wait
    std::atomic<bool> workerFailed { false };

    std::thread worker (
        [&]
        {
            for (int i = 0; i < rounds; ++i)
            {
                if (! toWorker.wait (10000) || shared != 2 * i + 1)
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
        mainFailed = ! toMain.wait (10000) || (! workerFailed && shared != 2 * i + 2);
    }
    if (mainFailed)
        toWorker.signal(); // lets a waiting worker end
    worker.join();
    EXPECT_FALSE (mainFailed);
    EXPECT_FALSE (workerFailed.load());
}
