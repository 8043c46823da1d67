/*
 * Looks up, removes, names and copies the songs of one device's library tree. Lookups by UUID and
 * the walk over the songs are passed to MediaEntry; names are compared here. A duplicate is made
 * in a detached tree and written to the user's song folder, so duplicateSong itself leaves the
 * library's list unchanged.
 */
#include "content/library/SongLibrary.h"

#include "foundation/DebugLog.h"
#include "foundation/FileNames.h"
#include "foundation/Pathfinder.h"

const juce::Identifier SongLibrary::SongLibraryId ("SongLibrary");

namespace
{
const juce::String logTag ("SongLibrary");
}

SongLibrary::SongLibrary() : ValueTreeWrapper (SongLibraryId) {}

juce::ValueTree SongLibrary::findSong (const juce::Uuid& uuid) const
{
    return MediaEntry::findChildWithUuid (valueTree, uuid);
}

void SongLibrary::removeSong (const juce::Uuid& uuid)
{
    const auto song = findSong (uuid);
    // An unknown UUID leaves the list as it is, so SongManager::addLoaded can call this before
    // each append without asking whether the song is there.
    if (song.isValid())
        valueTree.removeChild (song, nullptr);
}

juce::String SongLibrary::getNextAvailableSongName (const juce::String& name) const
{
    // The comparison is exact, upper and lower case included, so "Groove" and "groove" are two
    // names. Placeholders for songs on the instrument take up names as well.
    return getNextAvailableName (name, maximumNameLength,
                                 [this] (const juce::String& candidate)
                                 {
                                     for (const auto& song : valueTree)
                                         if (song.getProperty (MediaEntry::nameId).toString() == candidate)
                                             return true;
                                     return false;
                                 });
}

juce::File SongLibrary::duplicateSong (const juce::ValueTree& song)
{
    const auto base = song.getProperty (MediaEntry::nameId).toString();
    const auto name = getNextAvailableSongName (base);
    if (name.isEmpty())
    {
        DebugLog (logTag, "ERROR --- duplicating \"" + base + "\" failed: no free song name");
        return {};
    }

    // createCopy is deep: the new name, UUID and flags set below do not touch the song being
    // duplicated.
    SongEntry copy (song.createCopy());
    copy.setValue (name, MediaEntry::nameId, true);
    copy.setValue (juce::Uuid().toString(), MediaEntry::uuidId, true);
    // The copy belongs to the user even when its source is a factory or read-only song, so neither
    // flag may be carried over.
    copy.setValue (false, MediaEntry::factoryId, true);
    copy.setValue (false, MediaEntry::readOnlyId, true);

    // The name enters the file name cleaned, so that no song name places the
    // file outside the folder; the song keeps its full name.
    const juce::Uuid uuid (copy.valueTree.getProperty (MediaEntry::uuidId).toString());
    const auto fileName = removeFileNameProhibitedCharacters (name + "_" + uuid.toString() + SongEntry::fileExtension);
    const auto folder = Pathfinder (Pathfinder::userDocuments, "Common").getSongPath (false);
    const auto file = folder.getChildFile (fileName);
    if (! Pathfinder::isSingleName (fileName) || ! file.isAChildOf (folder))
    {
        DebugLog (logTag, "ERROR --- duplicating \"" + base + "\" failed: \"" + fileName +
                              "\" is no file name in the song folder");
        return {};
    }
    copy.setFile (file);

    const auto saved = copy.saveToDisk (file);
    if (saved.failed())
    {
        DebugLog (logTag, "ERROR --- duplicating \"" + base + "\" to \"" + file.getFullPathName() +
                              "\" failed: " + saved.getErrorMessage());
        return {};
    }
    return copy.getLocalFile();
}

void SongLibrary::forEachSong (const std::function<bool (juce::ValueTree)>& predicate)
{
    MediaEntry::forEachChild (valueTree, predicate);
}
