/*
 * Answers key lookups on one tree by a plain walk at first, then from a hash map of first
 * children. Each lookup rebinds if it is given another tree, and the listener callbacks then patch
 * the built map or discard it. Discarding also restarts the count of walks, so a tree whose keys
 * keep changing is walked rather than rebuilt each time.
 */
#include "content/library/UuidIndex.h"

#include <cstring>

size_t UuidIndex::KeyHash::operator() (const juce::String& text) const noexcept
{
    const auto* bytes = text.toRawUTF8();
    auto length = std::strlen (bytes);
    uint64_t hash = 0x9E3779B97F4A7C15ull ^ length;
    // A 32-character text takes four rounds here and leaves nothing for the byte loop; 36
    // characters leave four bytes.
    for (; length >= 8; length -= 8, bytes += 8)
    {
        uint64_t word;
        std::memcpy (&word, bytes, 8);
        hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
        // Multiplying carries bits only upwards, so the high half is folded back down.
        hash ^= hash >> 32;
    }
    for (; length > 0; --length, ++bytes)
        hash = (hash ^ (unsigned char) *bytes) * 0x100000001B3ull;
    return (size_t) (hash ^ (hash >> 29));
}

UuidIndex::UuidIndex (const juce::Identifier& keyProperty) : key (keyProperty)
{
    watched.addListener (this);
}

UuidIndex::~UuidIndex()
{
    watched.removeListener (this);
}

namespace
{
// Lookups answered by a walk before the map is built.
constexpr int walksBeforeBuilding = 4;
} // namespace

void UuidIndex::invalidate()
{
    built = false;
    walks = 0;
    hasDuplicates = false;
    firstByKey.clear();
}

void UuidIndex::bind (const juce::ValueTree& parent)
{
    // The listener moves with the handle.
    watched = parent;
    invalidate();
}

void UuidIndex::build()
{
    invalidate();
    firstByKey.reserve ((size_t) watched.getNumChildren());
    for (const auto& child : watched)
    {
        const auto text = child.getProperty (key).toString();
        // Children come in order and emplace keeps an existing entry, so the first child of a key
        // stays.
        if (text.isNotEmpty() && ! firstByKey.emplace (text, child).second)
            hasDuplicates = true;
    }
    built = true;
}

juce::ValueTree UuidIndex::find (const juce::ValueTree& parent, const juce::String& keyText)
{
    if (parent != watched)
        bind (parent);
    if (! watched.isValid() || keyText.isEmpty())
        return {};
    // Lookups one to four walk, the fifth builds; an empty text returns earlier and is not
    // counted.
    if (! built && walks < walksBeforeBuilding)
    {
        ++walks;
        for (const auto& child : watched)
            if (child.getProperty (key).toString() == keyText)
                return child;
        return {};
    }
    if (! built)
        build();
    const auto found = firstByKey.find (keyText);
    return found != firstByKey.end() ? found->second : juce::ValueTree();
}

void UuidIndex::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    // Changes deeper in the tree are reported here too, hence the parent test.
    if (! built || parent != watched)
        return;
    const auto text = child.getProperty (key).toString();
    if (text.isEmpty())
        return;
    const auto [held, added] = firstByKey.emplace (text, child);
    if (added)
        return;
    hasDuplicates = true;
    // A child inserted at 2 displaces a holder now at 6; one appended does not.
    if (watched.indexOf (child) < watched.indexOf (held->second))
        held->second = child;
}

void UuidIndex::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (! built || parent != watched)
        return;
    if (hasDuplicates)
    {
        // Another child of that key may now come first.
        invalidate();
        return;
    }
    const auto found = firstByKey.find (child.getProperty (key).toString());
    if (found != firstByKey.end() && found->second == child)
        firstByKey.erase (found);
}

void UuidIndex::valueTreeChildOrderChanged (juce::ValueTree& parent, int, int)
{
    if (built && hasDuplicates && parent == watched)
        invalidate();
}

void UuidIndex::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id)
{
    // The callback does not give the old text, so its entry cannot be found and removed singly.
    if (built && id == key && tree.getParent() == watched)
        invalidate();
}

void UuidIndex::valueTreeRedirected (juce::ValueTree&)
{
    invalidate();
}
