#pragma once

#include "firmware/AvailableUpdate.h"

#include <functional>

/** The firmware update feed: its address, and the versions it offered when
    it was last read, newest first. Read on the update thread, asked from
    any thread. */
class FirmwareFeedReader
{
public:
    /** The largest feed read; a longer one is not a feed of ours. */
    static constexpr int maximumFeedBytes = 1024 * 1024;

    enum class Outcome
    {
        noAnswer,   // the address was not permitted or did not answer 200
        unreadable, // an answer that is no feed of ours; the list is kept
        read        // the list now holds the feed's entries
    };

    void setUrl (const juce::URL& url);
    juce::URL getUrl() const;

    /** Reads the feed; onAnswered runs once the host has answered, before
        the body is read. */
    Outcome read (const std::function<void()>& onAnswered);

    /** How many entries the last good read gave. */
    int size() const;

    /** The newest version offered, or an empty text. */
    juce::String newestVersion() const;

    /** The versions, in the feed's order. */
    juce::StringArray versions() const;

    /** Copies the entry of version into entry; false when there is none. */
    bool find (const juce::String& version, AvailableUpdate& entry) const;

private:
    juce::URL url;
    mutable juce::CriticalSection urlLock;
    juce::OwnedArray<AvailableUpdate> entries;
    mutable juce::CriticalSection entriesLock;
};
