#include "content/library/PresetManager.h"

#include "foundation/DebugLog.h"
#include "foundation/Pathfinder.h"
#include "foundation/URLHelpers.h"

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

juce::ValueTree PresetManager::findInList (LumoMode::ModeId part, const juce::String& uuidText) const
{
    if (part < LumoMode::Drums || part > LumoMode::Lead)
        return {};
    if (inBatch)
    {
        const auto& index = batchIndex[part];
        const auto found = index.find (uuidText);
        return found != index.end() ? found->second : juce::ValueTree();
    }
    return PresetList (library.getPresetList (part)).findPreset (juce::Uuid (uuidText));
}

void PresetManager::noteAdded (LumoMode::ModeId part, const juce::ValueTree& preset)
{
    if (inBatch && part >= LumoMode::Drums && part <= LumoMode::Lead)
        batchIndex[part].emplace (preset.getProperty (MediaEntry::uuidId).toString(), preset);
}

void PresetManager::noteRemoved (LumoMode::ModeId part, const juce::String& uuidText)
{
    if (! inBatch || part < LumoMode::Drums || part > LumoMode::Lead)
        return;
    // The list's next preset of that UUID, if any, is now the first.
    auto& index = batchIndex[part];
    index.erase (uuidText);
    if (! batchHasDuplicates[part])
        return;
    const auto next = PresetList (library.getPresetList (part)).findPreset (juce::Uuid (uuidText));
    if (next.isValid())
        index.emplace (uuidText, next);
}

void PresetManager::beginLibraryBatch()
{
    for (int part = LumoMode::Drums; part <= LumoMode::Lead; ++part)
    {
        auto& index = batchIndex[part];
        index.clear();
        batchHasDuplicates[part] = false;
        for (const auto& preset : library.getPresetList ((LumoMode::ModeId) part))
            if (! index.emplace (preset.getProperty (MediaEntry::uuidId).toString(), preset).second)
                batchHasDuplicates[part] = true;
    }
    inBatch = true;
}

void PresetManager::endLibraryBatch()
{
    inBatch = false;
    for (auto& index : batchIndex)
        index.clear();
}

void PresetManager::addUrl (const juce::URL& url, const juce::Uuid& uuid, juce::uint16 crc, LumoMode::ModeId part)
{
    locations->addOrUpdateEntry (uuid, url, crc);

    if (url.getScheme() == URLHelpers::localScheme)
    {
        addToLibrary (url.getLocalFile());
        return;
    }

    if (findInList (part, uuid.toString()).isValid())
        return;

    PresetEntry placeholder (LumoMode::Invalid);
    placeholder.setURL (url);
    const auto fileName = url.toString (false).fromLastOccurrenceOf ("/", false, false);
    const auto name = fileName.containsChar ('_') ? fileName.upToLastOccurrenceOf ("_", false, false) : fileName;
    placeholder.setValue (name, MediaEntry::nameId, true);
    placeholder.setValue (uuid.toString(), MediaEntry::uuidId, true);
    library.add (placeholder, part);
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
    const auto loaded = preset.adoptLoadedTree (scanned.tree, scanned.file);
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

    const auto uuidText = preset.valueTree.getProperty (MediaEntry::uuidId).toString();
    const juce::Uuid uuid (uuidText);
    if (! uuid.isNull())
    {
        const auto part = preset.getMode();
        const auto held = findInList (part, uuid.toString());
        if (held.isValid())
        {
            // What PresetLibrary::remove would find: the first of that UUID.
            library.getPresetList (part).removeChild (held, nullptr);
            noteRemoved (part, uuid.toString());
        }
    }

    // PresetLibrary::add by the file's folder, with the duplicate check made
    // through the batch index while a batch is added.
    const auto part = PresetLibrary::getPartOfFile (file);
    auto list = library.getPresetList (part);
    if (! list.hasType (PresetList::PresetListId) || findInList (part, juce::Uuid (uuidText).toString()).isValid())
        return;
    list.appendChild (preset.valueTree, nullptr);
    noteAdded (part, preset.valueTree);
}

void PresetManager::removeOldLibraryEntries()
{
    for (int part = LumoMode::Drums; part <= LumoMode::Lead; ++part)
    {
        auto list = library.getPresetList ((LumoMode::ModeId) part);
        for (int i = list.getNumChildren(); --i >= 0;)
        {
            const auto child = list.getChild (i);
            bool stale = ! child.isValid() || ! child.hasType (PresetEntry::PresetEntryId);
            if (! stale)
            {
                const MediaEntry preset (child);
                const auto urlText = child.getProperty (MediaEntry::urlId).toString();
                if (URLHelpers::getScheme (urlText) == URLHelpers::localScheme)
                    stale = ! preset.getLocalFile().existsAsFile();
            }
            if (stale)
                list.removeChild (i, nullptr);
        }
    }
}
