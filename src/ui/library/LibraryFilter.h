#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <functional>
#include <vector>

/** The filter string of the library screens and the test of one entry
    against it. The string joins the search box's text and the pill tokens
    ("filter:madebyyou", ...) with ", ". Split at every comma, tokens that
    begin with "filter:" are pill filters and the others search words; an
    entry must match one filter (when there is any) and one search word (when
    there is any). */
class LibraryFilter
{
public:
    /** The pills in the order they stand and write their tokens. */
    enum Pill
    {
        madeByYou = 0,
        templates,
        device,
        offline,
        numPills
    };

    static const juce::String filterPrefix; // "filter:"

    /** "Made by you", "Templates", "Device", "Offline". */
    static juce::String getPillText (Pill pill);

    /** "madebyyou", "templates", "device", "offline". */
    static juce::String getPillName (Pill pill);

    /** The tokens of the pills that are on, in pill order, joined by ", ". */
    static juce::String makeFilterText (const std::array<bool, numPills>& pillsOn);

    /** first, then second, separated by ", " when both are non-empty. */
    static juce::String join (const juce::String& first, const juce::String& second);

    /** A filter string split once into its two kinds of token: filter
        tokens trimmed and lower-cased with their prefix, search words
        trimmed, lower-cased and without leading "#". Empty tokens, and
        "#filter:..." (a filter only before its "#" is removed), are dropped. */
    explicit LibraryFilter (const juce::String& filterString);

    using Match = std::function<bool (const juce::ValueTree& entry, const juce::String& token)>;

    /** Whether the entry passes: every entry passes an empty string. */
    bool passes (const juce::ValueTree& entry, const Match& matchesSearch, const Match& matchesFilter) const;

    bool isEmpty() const { return filterTokens.isEmpty() && searchWords.isEmpty(); }

    /** What the filter reads of one entry, read once: its name and tags
        lower-cased, who made it and where it is. */
    struct Key
    {
        explicit Key (const juce::ValueTree& entry);

        juce::String name;
        juce::StringArray tags;
        bool readOnly = false, fromDevice = false, cloud = false;
    };

    /** Whether an entry with that key passes, matching search words by tag
        and, with matchNames, by name as tagMatches and nameBeginsWith do, and
        filter tokens as matchesPillToken does. */
    bool passes (const Key& key, bool matchNames) const;

    juce::StringArray filterTokens;
    juce::StringArray searchWords;

private:
    /** Per filter token, the pill it names (numPills for none); per search
        word, the tag prefix ("#" and the word). */
    std::vector<int> tokenPills;
    juce::StringArray tagPrefixes;

public:

    // The matches the preset and song lists share.

    /** A tag of the entry begins with "#" and the word, ignoring case. */
    static bool tagMatches (const juce::ValueTree& entry, const juce::String& word);

    /** The entry's "name" begins with the word, ignoring case. */
    static bool nameBeginsWith (const juce::ValueTree& entry, const juce::String& word);

    /** A pill token: the text after its last ":" names who made the entry
        ("madebyyou", "templates") or where it is ("device", "offline"); a
        token without ":" or with another name matches nothing. */
    static bool matchesPillToken (const juce::ValueTree& entry, const juce::String& token);
};
