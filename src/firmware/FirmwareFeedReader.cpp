/*
 * Fetches the update feed and keeps its parsed entries for questions from other threads. A read
 * copies the address under one lock, downloads and parses without holding a lock, and swaps the
 * new list in under the other, so a slow host does not hold up callers. A failed read leaves the
 * earlier list in place.
 */
#include "firmware/FirmwareFeedReader.h"

#include "firmware/FirmwareDownloadStream.h"
#include "firmware/FirmwareUpdateFeed.h"

void FirmwareFeedReader::setUrl (const juce::URL& newUrl)
{
    const juce::ScopedLock sl (urlLock);
    url = newUrl;
}

juce::URL FirmwareFeedReader::getUrl() const
{
    const juce::ScopedLock sl (urlLock);
    return url;
}

FirmwareFeedReader::Outcome FirmwareFeedReader::read (const std::function<void()>& onAnswered)
{
    auto stream = FirmwareDownloadStream::open (getUrl());
    if (stream == nullptr)
        return Outcome::noAnswer;

    if (onAnswered)
        onAnswered();
    juce::MemoryBlock bytes;
    // One byte over the limit is asked for so that a longer feed shows: 1048576 bytes pass,
    // 1048577 are unreadable.
    stream->readIntoMemoryBlock (bytes, maximumFeedBytes + 1);

    juce::OwnedArray<AvailableUpdate> parsed;
    if (bytes.getSize() > (size_t) maximumFeedBytes ||
        ! FirmwareUpdateFeed::parse (bytes.getData(), bytes.getSize(), parsed))
        return Outcome::unreadable;

    const juce::ScopedLock sl (entriesLock);
    // The old entries move into parsed and are freed after the lock is released, since sl was
    // declared later.
    entries.swapWith (parsed);
    return Outcome::read;
}

int FirmwareFeedReader::size() const
{
    const juce::ScopedLock sl (entriesLock);
    return entries.size();
}

juce::String FirmwareFeedReader::newestVersion() const
{
    const juce::ScopedLock sl (entriesLock);
    auto* first = entries.getFirst();
    return first != nullptr ? first->version : juce::String();
}

juce::StringArray FirmwareFeedReader::versions() const
{
    const juce::ScopedLock sl (entriesLock);
    juce::StringArray all;
    for (auto* entry : entries)
        all.add (entry->version);
    return all;
}

// The text must match exactly, so 1.2 does not find 1.2.0; without a match entry is left
// untouched.
bool FirmwareFeedReader::find (const juce::String& version, AvailableUpdate& entry) const
{
    const juce::ScopedLock sl (entriesLock);
    for (auto* candidate : entries)
        if (candidate->version == version)
        {
            entry.version = candidate->version;
            entry.url = candidate->url;
            entry.length = candidate->length;
            entry.sha256 = candidate->sha256;
            return true;
        }
    return false;
}
