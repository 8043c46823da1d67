#include "content/library/SongManager.h"

#include "foundation/DebugLog.h"
#include "foundation/Pathfinder.h"

SongManager::SongManager (juce::ThreadPool& pool, const juce::ValueTree& persistentDeviceTree,
                          const juce::ValueTree& runtimeDeviceTree)
    : MediaManager (pool, SongEntry::fileExtension, MediaLocations::SongLocationsId, persistentDeviceTree)
{
    library.wrapOrCreate (runtimeDeviceTree);
    library.valueTree.addListener (this);
}

SongManager::~SongManager()
{
    stopScans();
    library.valueTree.removeListener (this);
}

void SongManager::addDefaultLocations()
{
    addLocation (Pathfinder (Pathfinder::commonDocuments, "Common").getSongPath (false));
    addLocation (Pathfinder (Pathfinder::userDocuments, "Common").getSongPath (true));
}

juce::Identifier SongManager::getMediaEntryId() const
{
    return SongEntry::SongEntryId;
}

void SongManager::sortLibrary()
{
    MediaEntry::sortList (library.valueTree);
}

void SongManager::addUrl (const juce::URL& url, const juce::Uuid& uuid, juce::uint16 crc, LumoMode::ModeId)
{
    if (! recordUrl (url, uuid, crc))
        addPlaceholder (url.toString (true), uuid.toString(), false);
}

size_t SongManager::addDevicePlaceholders (const std::vector<DeviceItem>& items)
{
    // In a library in order, each goes behind the names equal to its own:
    // where sorting the library after appending them all would put it.
    const bool atItsPlace = MediaEntry::isInOrder (library.valueTree);
    size_t added = 0;
    for (const auto& item : items)
        added += addPlaceholder (item.urlText, item.uuidText, atItsPlace) ? 1 : 0;
    return added;
}

bool SongManager::addPlaceholder (const juce::String& urlText, const juce::String& uuidText, bool atItsPlace)
{
    // SongLibrary::findSong, through the index.
    if (songsByUuid.find (library.valueTree, uuidText).isValid())
        return false;

    if (! placeholderTemplate.isValid())
        placeholderTemplate = SongEntry().valueTree;
    MediaEntry placeholder (placeholderTemplate.createCopy());
    fillPlaceholder (placeholder, urlText, uuidText);
    const auto at = atItsPlace ? MediaEntry::getSortedIndex (library.valueTree,
                                                             placeholder.valueTree[MediaEntry::nameId].toString())
                               : -1;
    library.valueTree.addChild (placeholder.valueTree, at, nullptr);
    return true;
}

juce::ValueTree SongManager::findLibraryRecord (const juce::File&, const juce::String& uuidText)
{
    return songsByUuid.find (library.valueTree, uuidText);
}

void SongManager::addToLibrary (const juce::File& file)
{
    SongEntry song;
    const auto loaded = song.loadFromDisk (file);
    addLoaded (song, loaded, file);
}

void SongManager::addScannedToLibrary (const ScannedFile& scanned)
{
    SongEntry song;
    const auto loaded = song.adoptLoadedTree (scanned.tree, scanned.file, scanned.url);
    addLoaded (song, loaded, scanned.file);
}

void SongManager::addLoaded (SongEntry& song, const juce::Result& loaded, const juce::File& file)
{
    if (loaded.failed())
    {
        DebugLog ("SongManager", "Attempting to add corrupted file " + file.getFullPathName() + " to the song library");
        return;
    }
    // A tempo from outside may be one the instrument cannot play (or a song
    // export would render for hours at): the library holds it in range. The
    // file keeps its text.
    song.keepTempoInRange();
    // A song library stays small (tens of songs), so the linear lookups stay cheap.
    library.removeSong (juce::Uuid (song.valueTree.getProperty (MediaEntry::uuidId).toString()));
    library.valueTree.appendChild (song.valueTree, nullptr);
}
