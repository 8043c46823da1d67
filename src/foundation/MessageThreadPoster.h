#pragma once

#include <functional>
#include <memory>

/** Hands calls from any thread to the message thread, in order with every
    other post. Its owner keeps it as a member: calls still queued when the
    poster is destroyed are dropped, so a posted call never reaches an owner
    that has gone. */
class MessageThreadPoster
{
public:
    MessageThreadPoster();
    ~MessageThreadPoster();

    void post (std::function<void()> call);

private:
    struct Shared;
    std::shared_ptr<Shared> shared;

    MessageThreadPoster (const MessageThreadPoster&) = delete;
    MessageThreadPoster& operator= (const MessageThreadPoster&) = delete;
};
