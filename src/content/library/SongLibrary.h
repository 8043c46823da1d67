#pragma once

#include "content/library/SongEntry.h"

#include <functional>

/** Every song the application knows for one device: the songs of the song
    files and placeholders for songs only the instrument holds, in sort order.
    Lives on the runtime device tree and is rebuilt at every start. */
class SongLibrary : public ValueTreeWrapper
{
public:
    static const juce::Identifier SongLibraryId;
    static constexpr int maximumNameLength = 62;

    SongLibrary();
    ~SongLibrary() override = default;

    void removeSong (const juce::Uuid& uuid);

    /** Saves a copy under the next free name and a new UUID in the user's
        song folder; the new file, or File() when no name is free or the save
        fails. The folder monitor brings the copy into the library. */
    juce::File duplicateSong (const juce::ValueTree& song);

    /** The name itself when no song has it, else the first free "name (n)". */
    juce::String getNextAvailableSongName (const juce::String& name) const;

    /** Calls the predicate with each song present at the start until it
        returns false. */
    void forEachSong (const std::function<bool (juce::ValueTree)>& predicate);

    juce::ValueTree findSong (const juce::Uuid& uuid) const;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SongLibrary)
};
