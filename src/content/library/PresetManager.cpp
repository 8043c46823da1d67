#include "content/library/PresetManager.h"

#include "foundation/DebugLog.h"
#include "foundation/Pathfinder.h"

PresetManager::PresetManager (juce::ThreadPool& pool, const juce::ValueTree& persistentDeviceTree,
                              const juce::ValueTree& runtimeDeviceTree)
    : MediaManager (pool, PresetEntry::fileExtension, MediaLocations::PresetLocationsId, persistentDeviceTree)
{
    library.wrapOrCreate (runtimeDeviceTree);
    library.valueTree.addListener (this);
}

PresetManager::~PresetManager()
{
    stopScans();
    library.valueTree.removeListener (this);
}

void PresetManager::addDefaultLocations()
{
    addLocation (Pathfinder (Pathfinder::commonDocuments, "Common").getTopLevelPresetPath (false));
    addLocation (Pathfinder (Pathfinder::userDocuments, "Common").getTopLevelPresetPath (true));
}

juce::Identifier PresetManager::getMediaEntryId() const
{
    return PresetEntry::PresetEntryId;
}

void PresetManager::sortLibrary()
{
    library.sort();
}

juce::ValueTree PresetManager::findInList (LumoMode::ModeId part, const juce::String& uuidText)
{
    if (part < LumoMode::Drums || part > LumoMode::Lead)
        return {};
    return presetsByUuid[part].find (library.getPresetList (part), uuidText);
}

void PresetManager::addUrl (const juce::URL& url, const juce::Uuid& uuid, juce::uint16 crc, LumoMode::ModeId part)
{
    if (recordUrl (url, uuid, crc) || findInList (part, uuid.toString()).isValid())
        return;

    PresetEntry placeholder (LumoMode::Invalid);
    fillPlaceholder (placeholder, url, uuid);
    // PresetLibrary::add, its duplicate check made above through the index:
    // an instrument listing thousands of presets adds each with one lookup.
    auto list = library.getPresetList (part);
    if (list.hasType (PresetList::PresetListId))
        list.appendChild (placeholder.valueTree, nullptr);
}

void PresetManager::addToLibrary (const juce::File& file)
{
    PresetEntry preset { juce::ValueTree() };
    const auto loaded = preset.loadFromDisk (file);
    addLoaded (preset, loaded, file);
}

void PresetManager::addScannedToLibrary (const ScannedFile& scanned)
{
    PresetEntry preset { juce::ValueTree() };
    const auto loaded = preset.adoptLoadedTree (scanned.tree, scanned.file, scanned.url);
    addLoaded (preset, loaded, scanned.file);
}

void PresetManager::addLoaded (PresetEntry& preset, const juce::Result& loaded, const juce::File& file)
{
    if (loaded.failed())
    {
        DebugLog ("PresetManager.cpp",
                  "Attempting to add corrupted file " + file.getFullPathName() + " to the preset library");
        return;
    }

    // The UUID as the lists are searched: 32 lower-case digits (a text that
    // does not read as one searches as the null UUID).
    const juce::Uuid uuid (preset.valueTree.getProperty (MediaEntry::uuidId).toString());
    const auto uuidText = uuid.toString();
    if (! uuid.isNull())
    {
        const auto part = preset.getMode();
        const auto held = findInList (part, uuidText);
        if (held.isValid())
        {
            // What PresetLibrary::remove would find: the first of that UUID.
            auto heldList = library.getPresetList (part);
            heldList.removeChild (MediaEntry::getIndexInList (heldList, held), nullptr);
        }
    }

    // PresetLibrary::add by the file's folder, with the duplicate check made
    // through the index, at the preset's place in natural order: a pass
    // leaves its lists sorted, so sorting them after its last batch moves
    // nothing.
    const auto part = PresetLibrary::getPartOfFile (file);
    auto list = library.getPresetList (part);
    if (! list.hasType (PresetList::PresetListId) || findInList (part, uuidText).isValid())
        return;
    list.addChild (preset.valueTree,
                   MediaEntry::getSortedIndex (list, preset.valueTree.getProperty (MediaEntry::nameId).toString()),
                   nullptr);
}

std::vector<juce::ValueTree> PresetManager::getLibraryLists() const
{
    std::vector<juce::ValueTree> lists;
    for (int part = LumoMode::Drums; part <= LumoMode::Lead; ++part)
        if (const auto list = library.getPresetList ((LumoMode::ModeId) part); list.isValid())
            lists.push_back (list);
    return lists;
}

bool PresetManager::isStaleRecord (const juce::ValueTree& record) const
{
    return ! record.isValid() || ! record.hasType (PresetEntry::PresetEntryId);
}
