#include "foundation/CallableRegistry.h"

#include <map>
#include <mutex>

namespace
{
struct Table
{
    std::mutex lock;
    std::map<juce::int64, std::any> entries;
    juce::int64 next = 0;
};

Table& table()
{
    static Table t;
    return t;
}
} // namespace

juce::int64 CallableRegistry::add (std::any callable)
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

void CallableRegistry::remove (juce::int64 token)
{
    auto& t = table();
    std::any released;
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

std::any CallableRegistry::lookUp (juce::int64 token)
{
    if (token <= 0)
        return {};

    auto& t = table();
    const std::lock_guard<std::mutex> guard (t.lock);
    const auto found = t.entries.find (token);
    return found != t.entries.end() ? found->second : std::any();
}

juce::int64 CallableRegistry::tokenOf (const juce::var& property)
{
    return property.isInt() || property.isInt64() ? (juce::int64) property : 0;
}
