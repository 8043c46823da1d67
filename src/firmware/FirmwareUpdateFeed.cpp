/*
 * Turns the feed's XML into update entries, compares versions, and decides which addresses and
 * package sizes are accepted. parse() takes the item elements under the root's first child, reads
 * each with readItem() and sorts the result. Versions are compared number by number, not as text,
 * and only when they have equally many parts. The loopback setting and the size limit are shared
 * by all callers and atomic, so one thread may change them while another reads.
 */
#include "firmware/FirmwareUpdateFeed.h"

#include "foundation/SafeXmlReader.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
std::atomic<bool> loopbackAllowed { false };
std::atomic<juce::int64> maximumPackageBytes { FirmwareUpdateFeed::defaultMaximumPackageBytes };

// Tag names match in either letter case; the first match wins, and nullptr means there is none.
juce::XmlElement* firstChildNamed (const juce::XmlElement& parent, const juce::String& name)
{
    for (auto* child : parent.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (name))
            return child;
    return nullptr;
}

std::unique_ptr<AvailableUpdate> readItem (const juce::XmlElement& item)
{
    auto entry = std::make_unique<AvailableUpdate>();

    if (auto* date = firstChildNamed (item, "pubDate"))
    {
        // Drops whatever follows the first space: "2024-05-01 10:30" becomes "2024-05-01".
        const auto text = date->getAllSubText().trim().upToFirstOccurrenceOf (" ", false, false);
        entry->pubDate = juce::Time::fromISO8601 (text);
    }
    if (auto* notes = firstChildNamed (item, "releaseNotesLink"))
        entry->releaseNotesLink = juce::URL (notes->getAllSubText().trim());

    if (auto* enclosure = firstChildNamed (item, "enclosure"))
    {
        entry->version = enclosure->getStringAttribute ("version");
        entry->url = juce::URL (enclosure->getStringAttribute ("url"));
        entry->sha256 = enclosure->getStringAttribute ("sha256");
        // A missing or non-numeric length becomes 0, which the package download refuses.
        entry->length = enclosure->getStringAttribute ("length").getLargeIntValue();
    }
    return entry;
}
} // namespace

juce::String FirmwareUpdateFeed::makeFeedUrl (const juce::String& updateHost)
{
    auto host = updateHost.trim();
    if (host.startsWithIgnoreCase ("https://"))
        host = host.substring (8);
    // Only a bare host, with a port if need be, gets through: "updates:8443" passes, while
    // "updates/path" gives an empty text.
    if (host.isEmpty() || host.containsAnyOf ("/?#@ \t\\") || host.contains ("://"))
        return {};
    return "https://" + host + feedPath;
}

juce::Array<int> FirmwareUpdateFeed::splitVersionString (const juce::String& version)
{
    juce::Array<int> numbers;
    if (version.isEmpty())
        return numbers;
    // Only the digits before the first other character count, and a part that starts with none is
    // 0: "1.2b.3" gives 1, 2, 3 and "v1.2" gives 0, 2.
    for (const auto& token : juce::StringArray::fromTokens (version, ".", ""))
        numbers.add (token.initialSectionContainingOnly ("0123456789").getIntValue());
    return numbers;
}

// True when a is newer and so belongs first: 1.10.0 goes before 1.9.0 because 10 > 9. Versions
// with different numbers of parts give false both ways round.
bool FirmwareUpdateFeed::updatesComparator (const juce::String& a, const juce::String& b)
{
    if (a == b)
        return false;
    const auto x = splitVersionString (a);
    const auto y = splitVersionString (b);
    if (x.isEmpty() || x.size() != y.size())
        return false;
    for (int i = 0; i < x.size(); ++i)
        if (x[i] != y[i])
            return x[i] > y[i];
    return false;
}

// False whenever the two cannot be compared: with 1.9.0 as current, 1.10.0 is newer, but 2.0 is
// not, having two parts against three.
bool FirmwareUpdateFeed::isNewer (const juce::String& latest, const juce::String& current)
{
    if (current == latest)
        return false;
    const auto now = splitVersionString (current);
    if (std::all_of (now.begin(), now.end(), [] (int n) { return n == 0; }))
        return false; // no parts, or 0.0.0: nothing known to compare with
    const auto next = splitVersionString (latest);
    if (next.size() != now.size())
        return false;
    for (int i = 0; i < now.size(); ++i)
        if (next[i] != now[i])
            return next[i] > now[i];
    return false;
}

bool FirmwareUpdateFeed::parse (const juce::String& text, juce::OwnedArray<AvailableUpdate>& entries)
{
    const auto* raw = text.toRawUTF8();
    return parse (raw, std::strlen (raw), entries);
}

bool FirmwareUpdateFeed::parse (const void* bytes, size_t size, juce::OwnedArray<AvailableUpdate>& entries)
{
    // Invalid UTF-8 and instructions inside elements are refused before the
    // XML reader sees them (SafeXmlReader).
    const auto document = SafeXmlReader::parse (bytes, size);
    if (document == nullptr)
        return false;

    // Cleared only once the XML has been read, so a refused document leaves the caller's list as
    // it was.
    entries.clear();
    // The root's first child element is taken whatever its name; without one the result is true
    // with an empty list.
    if (auto* channel = document->getFirstChildElement())
        for (auto* child : channel->getChildIterator())
            if (child->getTagName().equalsIgnoreCase ("item"))
                entries.add (readItem (*child).release());

    if (entries.size() >= 2)
    {
        // The version order compares only versions with the same number of
        // parts. Sorting with it alone is not a strict order (versions of
        // other lengths would tie with everything), so entries are grouped by
        // their number of parts, groups in the order they first appear, and
        // sorted newest first within each group. A stable sort keeps the
        // feed's order among versions that compare equal.
        struct Keyed
        {
            AvailableUpdate* entry;
            juce::Array<int> parts;
            int group;
        };
        std::vector<Keyed> keyed;
        juce::Array<int> lengths;
        for (auto* entry : entries)
        {
            auto parts = splitVersionString (entry->version);
            lengths.addIfNotAlreadyThere (parts.size());
            const auto group = lengths.indexOf (parts.size());
            keyed.push_back ({ entry, std::move (parts), group });
        }
        // For example 2.0, 1.0.1 and 2.1 fall into groups 0, 1 and 0, and come out as 2.1, 2.0,
        // 1.0.1.
        std::stable_sort (keyed.begin(), keyed.end(),
                          [] (const Keyed& a, const Keyed& b)
                          {
                              if (a.group != b.group)
                                  return a.group < b.group;
                              if (a.entry->version == b.entry->version || a.parts.isEmpty())
                                  return false;
                              for (int i = 0; i < a.parts.size(); ++i)
                                  if (a.parts[i] != b.parts[i])
                                      return a.parts[i] > b.parts[i];
                              return false;
                          });
        // The same pointers go back in a new order; false keeps set() from deleting an entry that
        // still has to be placed.
        for (int i = 0; i < (int) keyed.size(); ++i)
            entries.set (i, keyed[(size_t) i].entry, false);
    }
    return true;
}

bool FirmwareUpdateFeed::isPermittedAddress (const juce::URL& address)
{
    const auto text = address.toString (false);
    if (text.startsWithIgnoreCase ("https://") && address.getDomain().isNotEmpty())
        return true;
    // An '@' is refused because what stands before it is a user name and password: the host would
    // then be the text after it, not 127.0.0.1.
    return loopbackAllowed.load() && text.startsWith ("http://127.0.0.1:") && ! text.containsChar ('@');
}

void FirmwareUpdateFeed::setLoopbackHttpAllowedForTests (bool allowed)
{
    loopbackAllowed = allowed;
}

juce::int64 FirmwareUpdateFeed::getMaximumPackageBytes()
{
    return maximumPackageBytes.load();
}

// Takes effect for packages fetched afterwards, since a fetch reads the limit once, at its start.
void FirmwareUpdateFeed::setMaximumPackageBytes (juce::int64 bytes)
{
    maximumPackageBytes = bytes;
}

// A SHA-256 digest has 32 bytes, hence 64 hex digits.
bool FirmwareUpdateFeed::isDigestText (const juce::String& text)
{
    return text.length() == 64 && text.containsOnly ("0123456789abcdefABCDEF");
}
