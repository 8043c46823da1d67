#include "foundation/MessageThreadPoster.h"

#include "support/MessageLoopWait.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

TEST (MessageThreadPosterTest, CallsFromWorkersAndTheMessageThreadRunThereInPostingOrder)
{
    MessageThreadPoster first, second;
    std::vector<int> order;
    std::atomic<bool> allOnMessageThread { true };
    auto record = [&] (int i)
    {
        return [&, i]
        {
            allOnMessageThread = allOnMessageThread && juce::MessageManager::existsAndIsCurrentThread();
            order.push_back (i);
        };
    };

    // Posted on the message thread itself: still queued, never run at once.
    first.post (record (0));
    EXPECT_TRUE (order.empty());

    std::thread worker (
        [&]
        {
            // Two posters of one worker share the one queue.
            for (int i = 1; i <= 40; ++i)
                (i % 2 == 0 ? first : second).post (record (i));
        });
    worker.join();
    first.post (record (41));

    ASSERT_TRUE (MessageLoopWait::until ([&] { return order.size() == 42; }, 10000));
    for (int i = 0; i <= 41; ++i)
        EXPECT_EQ (order[(size_t) i], i);
    EXPECT_TRUE (allOnMessageThread);
}

TEST (MessageThreadPosterTest, QueuedCallsAreDroppedWhenThePosterGoesOrIsCancelled)
{
    int ran = 0;
    {
        auto poster = std::make_unique<MessageThreadPoster>();
        std::thread worker ([&] { poster->post ([&] { ++ran; }); });
        worker.join();
        poster.reset();
    }

    MessageThreadPoster kept;
    kept.post ([&] { ran += 10; });
    kept.cancelPending();
    kept.post ([&] { ran += 100; });

    ASSERT_TRUE (MessageLoopWait::runPostedMessages (10000));
    EXPECT_EQ (ran, 100);
}

TEST (MessageThreadPosterTest, RunOrPostRunsAtOnceOnTheMessageThreadAndQueuesFromWorkers)
{
    MessageThreadPoster poster;
    std::vector<int> order;
    poster.post ([&] { order.push_back (1); });
    EXPECT_TRUE (poster.runOrPost ([&] { order.push_back (0); }));
    EXPECT_EQ (order, std::vector<int> ({ 0 }));

    // From a worker: queued behind what was posted before, not run there.
    std::thread worker ([&] { poster.runOrPost ([&] { order.push_back (2); }); });
    worker.join();
    EXPECT_EQ (order.size(), 1u);
    ASSERT_TRUE (MessageLoopWait::until ([&] { return order.size() == 3; }, 10000));
    EXPECT_EQ (order, std::vector<int> ({ 0, 1, 2 }));

    // Queued from a worker that then destroys the poster: never runs.
    int ran = 0;
    auto doomed = std::make_unique<MessageThreadPoster>();
    std::thread destroyer (
        [&]
        {
            doomed->runOrPost ([&] { ++ran; });
            doomed.reset();
        });
    destroyer.join();
    ASSERT_TRUE (MessageLoopWait::runPostedMessages (10000));
    EXPECT_EQ (ran, 0);
}

TEST (MessageThreadPosterTest, ACallMayDestroyItsOwnPoster)
{
    auto poster = std::make_unique<MessageThreadPoster>();
    bool ran = false;
    poster->post (
        [&]
        {
            poster.reset();
            ran = true;
        });
    ASSERT_TRUE (MessageLoopWait::until ([&] { return ran; }, 10000));
    EXPECT_EQ (poster, nullptr);
}

TEST (MessageThreadPosterTest, PostingNeverWaitsForARunningCall)
{
    // A worker posts while it holds a lock that the running call waits for,
    // as a link thread posts a tree write while it holds its send lock.
    MessageThreadPoster poster;
    // A plain mutex tried until a deadline: the timed mutex's timed lock goes
    // through a call that ThreadSanitizer does not follow, so it would see
    // only the unlock.
    std::mutex workerLock;
    std::atomic<bool> workerHoldsLock { false }, callRuns { false }, workerSawTheCallRun { false };
    bool callGotTheLock = false, callRan = false, secondRan = false;

    poster.post (
        [&]
        {
            while (! workerHoldsLock.load())
                std::this_thread::yield();
            callRuns = true;
            // Bounded, so that a poster that makes the worker wait fails here instead of hanging.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (5);
            while (! (callGotTheLock = workerLock.try_lock()) && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
            if (callGotTheLock)
                workerLock.unlock();
            callRan = true;
        });

    std::thread worker (
        [&]
        {
            const std::lock_guard<std::mutex> lock (workerLock);
            workerHoldsLock = true;
            // Posts only once the call runs (and waits for the lock), however
            // long the message thread takes to get to it.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);
            while (! callRuns.load() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
            workerSawTheCallRun = callRuns.load();
            poster.post ([&] { secondRan = true; });
        });

    ASSERT_TRUE (MessageLoopWait::until ([&] { return callRan && secondRan; }, 30000));
    worker.join();
    EXPECT_TRUE (workerSawTheCallRun);
    EXPECT_TRUE (callGotTheLock);
}
