#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** A process-local table of callables reached by token. A tree property that
    names code to run (a dialog's OK function, for example) holds a token, not
    an address: a token that was never handed out here, or whose entry has
    gone, finds nothing, so a tree built later, re-navigated or made by
    another process can never make this process call arbitrary memory.

    Tokens are never reused and start at a random point of the positive
    64-bit range in each process. The registry is guarded by a lock, so
    entries may be made and looked up on any thread. */
class CallableRegistry
{
public:
    using Callable = std::function<void()>;

    /** One registered callable; the token stays valid while the entry lives.
        The opener of a dialog keeps its entries until the navigation call
        that builds the dialog has returned. */
    class Entry
    {
    public:
        explicit Entry (Callable callable);
        ~Entry();

        /** The token to store in a tree; 0 never names an entry. */
        juce::int64 getToken() const { return token; }

    private:
        const juce::int64 token;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Entry)
    };

    /** A copy of the callable registered under the token; an empty callable
        for 0, a negative token, an unknown token or one whose entry has gone. */
    static Callable find (juce::int64 token);

    /** The copy for a tree property holding a token (void or text reads as 0). */
    static Callable find (const juce::var& property);

private:
    CallableRegistry() = delete;
};
