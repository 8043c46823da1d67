#pragma once

#include <juce_core/juce_core.h>

#include <any>
#include <functional>

/** A process-local table of callables reached by token. A tree property that
    names code to run (a dialog's OK function, for example) holds a token, not
    an address: a token that was never handed out here, or whose entry has
    gone, finds nothing, so a tree built later, re-navigated or made by
    another process can never make this process call arbitrary memory.

    The table holds callables of any signature; a look-up names the
    signature it wants and finds nothing under a token of another one.
    Tokens are never reused and start at a random point of the positive
    64-bit range in each process. The registry is guarded by a lock, so
    entries may be made and looked up on any thread. */
class CallableRegistry
{
public:
    using Callable = std::function<void()>;

    /** One registered callable of type Function; the token stays valid while
        the entry lives. The opener of a dialog keeps its entries until the
        navigation call that builds the dialog has returned. */
    template <typename Function>
    class EntryFor
    {
    public:
        explicit EntryFor (Function callable) : token (add (std::any (std::move (callable)))) {}
        ~EntryFor() { remove (token); }

        /** The token to store in a tree; 0 never names an entry. */
        juce::int64 getToken() const { return token; }

    private:
        const juce::int64 token;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EntryFor)
    };

    /** An entry of a callable without arguments. */
    using Entry = EntryFor<Callable>;

    /** A copy of the callable registered under the token; an empty callable
        for 0, a negative token, an unknown token or one whose entry has gone. */
    static Callable find (juce::int64 token) { return findAs<Callable> (token); }

    /** The copy for a tree property holding a token (void or text reads as 0). */
    static Callable find (const juce::var& property) { return findAs<Callable> (property); }

    /** As find, for a callable of type Function: empty as well when the
        token names a callable of another type. */
    template <typename Function>
    static Function findAs (juce::int64 token)
    {
        const auto found = lookUp (token);
        const auto* function = std::any_cast<Function> (&found);
        return function != nullptr ? *function : Function();
    }

    template <typename Function>
    static Function findAs (const juce::var& property)
    {
        return findAs<Function> (tokenOf (property));
    }

private:
    CallableRegistry() = delete;

    static juce::int64 add (std::any callable);
    static void remove (juce::int64 token);
    /** A copy of what the token names; empty when it names nothing. */
    static std::any lookUp (juce::int64 token);
    static juce::int64 tokenOf (const juce::var& property);
};
