#include "foundation/MessageThreadPoster.h"

#include <juce_events/juce_events.h>

#include <mutex>

struct MessageThreadPoster::Shared
{
    // Held while a call runs, so that a poster destroyed on another thread
    // waits for the running call instead of pulling its owner from under it.
    std::recursive_mutex lock;
    bool alive = true;
};

MessageThreadPoster::MessageThreadPoster() : shared (std::make_shared<Shared>()) {}

MessageThreadPoster::~MessageThreadPoster()
{
    std::lock_guard<std::recursive_mutex> guard (shared->lock);
    shared->alive = false;
}

void MessageThreadPoster::post (std::function<void()> call)
{
    if (! call)
        return;
    juce::MessageManager::callAsync (
        [s = shared, c = std::move (call)]
        {
            std::lock_guard<std::recursive_mutex> guard (s->lock);
            if (s->alive)
                c();
        });
}
