#include "foundation/MessageThreadPoster.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <mutex>

struct MessageThreadPoster::State
{
    // Held while a call runs. Recursive: a posted call may destroy its own
    // poster's owner.
    std::recursive_mutex lock;
    bool alive = true;
    // Calls posted before the last cancelPending carry an older generation.
    // Atomic, so that posting never waits for a running call: a worker may
    // post while it holds a lock that the running call is waiting for.
    std::atomic<std::uint64_t> generation { 0 };
};

MessageThreadPoster::MessageThreadPoster() : state (std::make_shared<State>()) {}

MessageThreadPoster::~MessageThreadPoster()
{
    const std::lock_guard<std::recursive_mutex> guard (state->lock);
    state->alive = false;
}

bool MessageThreadPoster::post (std::function<void()> call)
{
    if (call == nullptr)
        return false;

    const auto generation = state->generation.load();

    return juce::MessageManager::callAsync (
        [shared = state, generation, call = std::move (call)]
        {
            const std::lock_guard<std::recursive_mutex> guard (shared->lock);
            if (shared->alive && shared->generation == generation)
                call();
        });
}

bool MessageThreadPoster::runOrPost (std::function<void()> call)
{
    if (call == nullptr || ! juce::MessageManager::existsAndIsCurrentThread())
        return post (std::move (call));

    call();
    return true;
}

void MessageThreadPoster::cancelPending()
{
    ++state->generation;
}
