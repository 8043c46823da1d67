/*
 * Turns the text of the search box and the pills into tokens and tests library entries against
 * them. makeFilterText and join build the string, and the constructor splits it once, so that
 * testing many entries repeats no parsing. An entry can be tested in two ways: through callbacks
 * that read its tree for each token, or through a Key that holds its values already read and
 * lower-cased. Both ways use the same rule: one hit among the filters and one among the words,
 * where a group without tokens sets no condition.
 */
#include "ui/library/LibraryFilter.h"

#include "content/library/MediaEntry.h"

#include <algorithm>

const juce::String LibraryFilter::filterPrefix ("filter:");

juce::String LibraryFilter::getPillText (Pill pill)
{
    static const char* const texts[] = { "Made by you", "Templates", "Device", "Offline" };
    // The range check also covers numPills, which marks "no pill" and has no text.
    return juce::isPositiveAndBelow ((int) pill, (int) numPills) ? texts[pill] : "";
}

juce::String LibraryFilter::getPillName (Pill pill)
{
    static const char* const names[] = { "madebyyou", "templates", "device", "offline" };
    return juce::isPositiveAndBelow ((int) pill, (int) numPills) ? names[pill] : "";
}

juce::String LibraryFilter::makeFilterText (const std::array<bool, numPills>& pillsOn)
{
    // With the first and third pills on, the text becomes "filter:madebyyou, filter:device"; with
    // none on it stays empty.
    juce::String text;
    for (int i = 0; i < numPills; ++i)
    {
        if (! pillsOn[(size_t) i])
            continue;
        if (text.isNotEmpty())
            text << ", ";
        text << filterPrefix << getPillName ((Pill) i);
    }
    return text;
}

juce::String LibraryFilter::join (const juce::String& first, const juce::String& second)
{
    juce::String result (first);
    if (second.isNotEmpty())
    {
        if (result.isNotEmpty())
            result << ", ";
        result << second;
    }
    return result;
}

LibraryFilter::LibraryFilter (const juce::String& filterString)
{
    if (filterString.isEmpty())
        return;

    juce::StringArray tokens;
    tokens.addTokens (filterString, ",", {});

    for (const auto& token : tokens)
    {
        // Lower-casing comes before the prefix test, so " Filter:Device" is taken as
        // "filter:device".
        const auto filterToken = token.trim().toLowerCase();
        if (filterToken.startsWith (filterPrefix))
        {
            filterTokens.add (filterToken);
            continue;
        }

        auto word = token.trim();
        // Every leading "#" goes, so "##Jazz" and "jazz" search for the same word.
        while (word.startsWithChar ('#'))
            word = word.substring (1);
        word = word.toLowerCase();
        if (word.isNotEmpty() && ! word.startsWith (filterPrefix))
            searchWords.add (word);
    }

    // Pill names are resolved to numbers here, so the Key test compares no strings for them. A
    // token that names no pill keeps numPills but still counts as a filter: if it is the only one,
    // no entry passes.
    for (const auto& token : filterTokens)
    {
        const int colon = token.lastIndexOfChar (':');
        int pill = numPills;
        for (int i = 0; colon >= 0 && i < numPills; ++i)
            if (token.substring (colon + 1) == getPillName ((Pill) i))
                pill = i;
        tokenPills.push_back (pill);
    }
    // Prefixes stand at the same index as their words, and passes relies on that. Both this list
    // and tokenPills are built only here, so changing the public token lists afterwards would
    // leave them out of step.
    for (const auto& word : searchWords)
        tagPrefixes.add ("#" + word);
}

LibraryFilter::Key::Key (const juce::ValueTree& entry)
{
    const MediaEntry item (entry);
    name = entry.getProperty (MediaEntry::nameId).toString().toLowerCase();
    // Lower-casing once here allows plain case-sensitive comparisons in passes, as the tokens are
    // lower-case too.
    tags = item.getTagList();
    for (auto& tag : tags)
        tag = tag.toLowerCase();
    readOnly = entry.getProperty (MediaEntry::readOnlyId, false);
    fromDevice = item.isFromDevice();
    cloud = item.isCloudFile();
}

bool LibraryFilter::passes (const Key& key, bool matchNames) const
{
    if (! tokenPills.empty())
    {
        const auto matches = [&key] (int pill)
        {
            switch (pill)
            {
                case madeByYou:
                    return ! key.readOnly;
                case templates:
                    return key.readOnly;
                case device:
                    return key.fromDevice;
                case offline:
                    return key.cloud;
                default:
                    return false;
            }
        };
        // Filters widen each other: with "templates" and "device" on, an entry that meets either
        // one goes on to the word test.
        if (std::none_of (tokenPills.begin(), tokenPills.end(), matches))
            return false;
    }

    if (searchWords.isEmpty())
        return true;
    for (int i = 0; i < searchWords.size(); ++i)
    {
        // One matching word is enough. For "ja, rock", an entry named "Jam" passes on its name
        // when matchNames is set, and one tagged "#Rocky" passes on its tag.
        if (matchNames && key.name.startsWith (searchWords[i]))
            return true;
        for (const auto& tag : key.tags)
            if (tag.startsWith (tagPrefixes[i]))
                return true;
    }
    return false;
}

bool LibraryFilter::passes (const juce::ValueTree& entry, const Match& matchesSearch, const Match& matchesFilter) const
{
    if (! filterTokens.isEmpty())
    {
        bool hit = false;
        // The search stops at the first hit, so the callback may not be called for every token.
        for (const auto& token : filterTokens)
            if (matchesFilter (entry, token))
            {
                hit = true;
                break;
            }
        if (! hit)
            return false;
    }

    if (searchWords.isEmpty())
        return true;
    for (const auto& word : searchWords)
        if (matchesSearch (entry, word))
            return true;
    return false;
}

bool LibraryFilter::tagMatches (const juce::ValueTree& entry, const juce::String& word)
{
    return word.isNotEmpty() && MediaEntry (entry).hasTagPartialMatch ("#" + word);
}

bool LibraryFilter::nameBeginsWith (const juce::ValueTree& entry, const juce::String& word)
{
    // Every string starts with an empty one, so without this check an empty word would match all
    // names.
    return word.isNotEmpty() && entry.getProperty (MediaEntry::nameId).toString().startsWithIgnoreCase (word);
}

bool LibraryFilter::matchesPillToken (const juce::ValueTree& entry, const juce::String& token)
{
    const int colon = token.lastIndexOfChar (':');
    if (colon < 0)
        return false;

    const auto name = token.substring (colon + 1);
    const MediaEntry item (entry);
    const bool readOnly = entry.getProperty (MediaEntry::readOnlyId, false);
    // The comparison is case-sensitive, so the token must be lower-case, as those in filterTokens
    // are.
    if (name == getPillName (madeByYou))
        return ! readOnly;
    if (name == getPillName (templates))
        return readOnly;
    if (name == getPillName (device))
        return item.isFromDevice();
    if (name == getPillName (offline))
        return item.isCloudFile();
    return false;
}
