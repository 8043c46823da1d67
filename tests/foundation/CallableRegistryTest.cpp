/*
 * Pins down when a token leads back to its callable: while its Entry lives, and under the
 * signature it was registered with. An Entry hands out the token, which may travel as a juce::var,
 * and find or findAs turns it back into a function, or an empty one when nothing matches.
 */
#include "foundation/CallableRegistry.h"

#include <gtest/gtest.h>

TEST (CallableRegistry, LiveTokenFindsACopyOfItsCallable)
{
    int runs = 0;
    CallableRegistry::Entry entry ([&] { ++runs; });
    ASSERT_GT (entry.getToken(), 0);

    auto found = CallableRegistry::find (entry.getToken());
    ASSERT_TRUE ((bool) found);
    found();
    CallableRegistry::find (juce::var (entry.getToken()))();
    EXPECT_EQ (runs, 2);

    CallableRegistry::Entry other ([] {});
    EXPECT_NE (other.getToken(), entry.getToken());
}

TEST (CallableRegistry, TokensWithoutALiveEntryFindNothing)
{
    juce::int64 stale = 0;
    {
        CallableRegistry::Entry gone ([] { FAIL() << "a stale token ran"; });
        stale = gone.getToken();
    }
    // Created after the first entry is gone: if tokens were reused, this one could take the stale
    // value and the "stale" case would find it.
    CallableRegistry::Entry live ([] {});

    const struct
    {
        const char* what;
        juce::var property;
    } cases[] = {
        { "missing", juce::var() },
        { "zero", juce::var ((juce::int64) 0) },
        { "negative", juce::var ((juce::int64) -live.getToken()) },
        { "stale", juce::var (stale) },
        { "next one not handed out", juce::var (live.getToken() + 1) },
        { "live token as text", juce::var (juce::String (live.getToken())) },
        { "live token as a double", juce::var ((double) live.getToken()) },
    };

    for (const auto& c : cases)
        EXPECT_FALSE ((bool) CallableRegistry::find (c.property)) << c.what;
}

TEST (CallableRegistry, ATokenFindsItsCallableOnlyAsItsOwnSignature)
{
    using Preview = std::function<void (bool)>;
    juce::StringArray calls;
    CallableRegistry::EntryFor<Preview> preview ([&] (bool on) { calls.add (on ? "on" : "off"); });
    CallableRegistry::Entry plain ([&] { calls.add ("plain"); });
    EXPECT_NE (preview.getToken(), plain.getToken()) << "one token space for every signature";

    CallableRegistry::findAs<Preview> (juce::var (preview.getToken())) (true);
    CallableRegistry::findAs<Preview> (preview.getToken()) (false);
    EXPECT_EQ (calls.joinIntoString (","), "on,off");

    // The mismatch is tried in both directions. An empty function comes back, so callers can test
    // the result before running it.
    EXPECT_FALSE ((bool) CallableRegistry::find (preview.getToken()));
    EXPECT_FALSE ((bool) CallableRegistry::findAs<Preview> (plain.getToken()));
}
