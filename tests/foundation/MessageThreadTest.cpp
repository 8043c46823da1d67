/*
 * Runs callables through callOnMessageThread from both sides: on the message thread the call has
 * finished by the time it returns, while calls from a worker thread wait until the test pumps the
 * dispatch loop, then run in posting order.
 */
#include "foundation/MessageThread.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <thread>

TEST (MessageThreadTest, RunsAtOnceOnTheMessageThreadAndPostsInOrderFromOthers)
{
    bool ranBeforeReturn = false;
    callOnMessageThread ([&] { ranBeforeReturn = true; });
    EXPECT_TRUE (ranBeforeReturn);

    std::vector<int> order;
    std::atomic<bool> ranOnMessageThread { true };
    std::atomic<int> ranBeforeItsPosterReturned { 0 };

    // The message thread waits in join() and dispatches nothing meanwhile.
    std::thread worker (
        [&]
        {
            for (int i = 0; i < 20; ++i)
            {
                callOnMessageThread (
                    [&, i]
                    {
                        ranOnMessageThread = ranOnMessageThread && juce::MessageManager::existsAndIsCurrentThread();
                        order.push_back (i);
                    });
                // A callable run inside the call would already have filled order, so a sum of 0
                // shows that the posts were deferred.
                ranBeforeItsPosterReturned += (int) order.size();
            }
        });
    worker.join();
    EXPECT_EQ (ranBeforeItsPosterReturned, 0);
    EXPECT_TRUE (order.empty());

    // The ten-second bound turns a lost call into a failed size check instead of an endless loop.
    const auto deadline = juce::Time::getMillisecondCounter() + 10000;
    while (order.size() < 20 && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    ASSERT_EQ (order.size(), 20u);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ (order[(size_t) i], i);
    EXPECT_TRUE (ranOnMessageThread);
}
