#include "foundation/CallableRegistry.h"

#include <map>
#include <mutex>

namespace
{
struct Table
{
    std::mutex lock;
    std::map<juce::int64, CallableRegistry::Callable> entries;
    juce::int64 next = 0;
};

Table& table()
{
    static Table t;
    return t;
}

juce::int64 add (CallableRegistry::Callable callable)
{
    auto& t = table();
    const std::lock_guard<std::mutex> guard (t.lock);

    if (t.next <= 0)
    {
        // A random start in the lower half of the positive range, so tokens of
        // another process (or an earlier run) are most unlikely to be live here
        // and the counter never wraps.
        juce::Random random;
        random.setSeedRandomly();
        t.next = (random.nextInt64() & 0x3fffffffffffffffLL) + 1;
    }

    const juce::int64 token = t.next++;
    t.entries.emplace (token, std::move (callable));
    return token;
}

void remove (juce::int64 token)
{
    auto& t = table();
    CallableRegistry::Callable released;
    {
        const std::lock_guard<std::mutex> guard (t.lock);
        auto found = t.entries.find (token);
        if (found == t.entries.end())
            return;
        released = std::move (found->second);
        t.entries.erase (found);
    }
    // The callable's captures are destroyed here, outside the lock.
}
} // namespace

CallableRegistry::Entry::Entry (Callable callable) : token (add (std::move (callable))) {}

CallableRegistry::Entry::~Entry()
{
    remove (token);
}

CallableRegistry::Callable CallableRegistry::find (juce::int64 token)
{
    if (token <= 0)
        return {};

    auto& t = table();
    const std::lock_guard<std::mutex> guard (t.lock);
    const auto found = t.entries.find (token);
    return found != t.entries.end() ? found->second : Callable();
}

CallableRegistry::Callable CallableRegistry::find (const juce::var& property)
{
    if (! (property.isInt() || property.isInt64()))
        return {};
    return find ((juce::int64) property);
}
