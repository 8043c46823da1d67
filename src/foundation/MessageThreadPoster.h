#pragma once

#include <functional>
#include <memory>

/** Hands work from any thread to the message thread, in order.

    Trees are read and written on the message thread only; a worker that has a
    tree write to make posts it here instead. Every call posted through any
    poster runs on the message thread in the order it was posted, so writes a
    worker makes one after another reach the tree one after another, and a
    completion posted after them runs after them.

    The owner keeps the poster as a member, declared after what the posted
    calls use: calls still queued when the poster is destroyed are dropped
    instead of running on a destroyed owner. Destroying the poster while one of
    its calls runs on another thread waits for that call to end. */
class MessageThreadPoster
{
public:
    MessageThreadPoster();
    ~MessageThreadPoster();

    /** Queues the call on the message thread, behind everything posted before
        it, even when called on the message thread itself. False when there is
        no message loop to take it (the call is dropped). */
    bool post (std::function<void()> call);

    /** Runs the call at once when called on the message thread, else posts it
        as post() does. For work that may come from a worker or from the
        message thread itself and need not wait behind what is queued there:
        on the message thread it runs before calls posted earlier. False when
        the call was dropped (no call, or no message loop to take it). */
    bool runOrPost (std::function<void()> call);

    /** Drops every call still queued; later posts run as usual. */
    void cancelPending();

private:
    struct State;
    std::shared_ptr<State> state;

    MessageThreadPoster (const MessageThreadPoster&) = delete;
    MessageThreadPoster& operator= (const MessageThreadPoster&) = delete;
};
