#include "content/library/PresetManager.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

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

    // Wrapped as a plain record: a preset's wrapper would build it.
    MediaEntry placeholder (makePlaceholder());
    fillPlaceholder (placeholder, url, uuid);
    // PresetLibrary::add, its duplicate check made above through the index:
    // an instrument listing thousands of presets adds each with one lookup.
    auto list = library.getPresetList (part);
    if (list.hasType (PresetList::PresetListId))
        list.appendChild (placeholder.valueTree, nullptr);
}

juce::ValueTree PresetManager::makePlaceholder()
{
    if (! placeholderTemplate.isValid())
        placeholderTemplate = MediaEntry::deferChildren (PresetEntry (LumoMode::Invalid).valueTree);
    return placeholderTemplate.createCopy();
}

void PresetManager::addToLibrary (const juce::File& file)
{
    PresetEntry preset { juce::ValueTree() };
    const auto loaded = preset.loadFromDisk (file);
    addLoaded (preset, loaded, file);
}

std::vector<juce::Identifier> PresetManager::listedNames() const
{
    auto names = MediaEntry::listedNames();
    names.push_back (PresetEntry::modeId);
    return names;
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
        removeFromList (preset.getMode(), uuidText);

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

bool PresetManager::removeFromList (LumoMode::ModeId part, const juce::String& uuidText)
{
    const auto held = findInList (part, uuidText);
    if (! held.isValid())
        return false;
    // What PresetLibrary::remove would find: the first of that UUID.
    auto heldList = library.getPresetList (part);
    heldList.removeChild (MediaEntry::getIndexInList (heldList, held), nullptr);
    return true;
}

void PresetManager::orderBatch (std::vector<ScannedFile>& batch) const
{
    std::vector<std::pair<int, juce::String>> keys;
    keys.reserve (batch.size());
    for (const auto& scanned : batch)
        keys.emplace_back ((int) PresetLibrary::getPartOfFile (scanned.file),
                           scanned.tree.getProperty (MediaEntry::nameId).toString());
    std::vector<size_t> order (batch.size());
    std::iota (order.begin(), order.end(), 0);
    std::stable_sort (order.begin(), order.end(),
                      [&keys] (size_t a, size_t b)
                      {
                          if (keys[a].first != keys[b].first)
                              return keys[a].first < keys[b].first;
                          return MediaEntry::compareNames (keys[a].second, keys[b].second) < 0;
                      });
    for (size_t rank = 0; rank < order.size(); ++rank)
        batch[order[rank]].rank = rank;
}

namespace
{
/** A preset of a batch on its way into a list. */
struct Arrival
{
    juce::ValueTree tree;
    juce::String name;
    LumoMode::ModeId part = LumoMode::Invalid;
    bool dropped = false;
};

/** Where each of the arrivals (in the list's order) goes in the list, in
    the list as it is before any of them is added: the middle one is
    searched for first, and those before and after it only on their side. */
void placeArrivals (const juce::ValueTree& list, const std::vector<const Arrival*>& arrivals, size_t first, size_t last,
                    int low, int high, std::vector<int>& places)
{
    if (first >= last)
        return;
    const auto middle = first + (last - first) / 2;
    const auto at = MediaEntry::getSortedIndex (list, arrivals[middle]->name, low, high);
    places[middle] = at;
    placeArrivals (list, arrivals, first, middle, low, at, places);
    placeArrivals (list, arrivals, middle + 1, last, at, high, places);
}

/** Adds a run of arrivals in the list's order to the list in one merge:
    from its end, so that the places found stay right; of equal names, a
    later arrival goes behind an earlier one and both behind the list's. */
void mergeIntoList (juce::ValueTree list, const std::vector<const Arrival*>& run, std::vector<int>& places)
{
    places.assign (run.size(), 0);
    placeArrivals (list, run, 0, run.size(), 0, list.getNumChildren(), places);
    for (size_t k = run.size(); k-- > 0;)
        list.addChild (run[k]->tree, places[k], nullptr);
}
} // namespace

size_t PresetManager::addDevicePlaceholders (const std::vector<DeviceItem>& items)
{
    // As addUrl one after the other: an item the part's list holds (or one
    // an earlier item of these brought) gets nothing.
    constexpr int parts = LumoMode::Lead - LumoMode::Drums + 1;
    juce::ValueTree lists[parts];
    for (int slot = 0; slot < parts; ++slot)
        lists[slot] = library.getPresetList ((LumoMode::ModeId) (LumoMode::Drums + slot));
    std::vector<Arrival> arrivals;
    std::unordered_set<juce::String, UuidIndex::KeyHash> arriving[parts];
    for (const auto& item : items)
    {
        const auto slot = (int) item.part - (int) LumoMode::Drums;
        if (slot < 0 || slot >= parts || ! lists[slot].hasType (PresetList::PresetListId) ||
            presetsByUuid[item.part].find (lists[slot], item.uuidText).isValid() ||
            ! arriving[slot].insert (item.uuidText).second)
            continue;
        MediaEntry placeholder (makePlaceholder());
        fillPlaceholder (placeholder, item.urlText, item.uuidText);
        arrivals.push_back ({ placeholder.valueTree, placeholder.valueTree[MediaEntry::nameId].toString(), item.part });
    }
    if (arrivals.empty())
        return 0;

    // By part, then in the order the list sorts them (equal names in the
    // order of the items, as sorting the list after appending them would).
    // An instrument lists a folder in that order already, mostly: checked
    // first, as sorting costs many more comparisons of names.
    const auto before = [] (const Arrival& a, const Arrival& b)
    { return a.part != b.part ? a.part < b.part : MediaEntry::compareNames (a.name, b.name) < 0; };
    if (! std::is_sorted (arrivals.begin(), arrivals.end(), before))
        std::stable_sort (arrivals.begin(), arrivals.end(), before);
    std::vector<const Arrival*> run;
    std::vector<int> places;
    for (int slot = 0; slot < parts; ++slot)
    {
        run.clear();
        for (const auto& arrival : arrivals)
            if (arrival.part == LumoMode::Drums + slot)
                run.push_back (&arrival);
        if (! run.empty())
            mergeIntoList (lists[slot], run, places);
    }
    return arrivals.size();
}

void PresetManager::addScannedBatchToLibrary (const std::vector<ScannedFile>& batch)
{
    // One file after the other, as addLoaded takes them, but with the adding
    // held back: a file that replaces (by its UUID) one that came earlier in
    // the batch drops that arrival instead of a child of the list.
    constexpr int parts = LumoMode::Lead - LumoMode::Drums + 1;
    std::vector<Arrival> arrivals (batch.size());
    std::unordered_map<juce::String, size_t> arrivalByUuid[parts];
    const auto slot = [] (LumoMode::ModeId part) { return (int) part - (int) LumoMode::Drums; };
    const auto inRange = [&slot] (LumoMode::ModeId part) { return slot (part) >= 0 && slot (part) < parts; };

    for (size_t i = 0; i < batch.size(); ++i)
    {
        const auto& scanned = batch[i];
        if (scanned.uuid.isNull())
            continue;
        PresetEntry preset { juce::ValueTree() };
        if (preset.adoptLoadedTree (scanned.tree, scanned.file, scanned.url).failed())
        {
            addLoaded (preset, juce::Result::fail ({}), scanned.file);
            continue;
        }

        const juce::Uuid uuid (preset.valueTree.getProperty (MediaEntry::uuidId).toString());
        const auto uuidText = uuid.toString();
        if (const auto mode = preset.getMode(); ! uuid.isNull() && inRange (mode) && ! removeFromList (mode, uuidText))
        {
            auto& held = arrivalByUuid[slot (mode)];
            if (const auto found = held.find (uuidText); found != held.end())
            {
                arrivals[found->second].dropped = true;
                held.erase (found);
            }
        }

        const auto part = PresetLibrary::getPartOfFile (scanned.file);
        if (! inRange (part) || ! library.getPresetList (part).hasType (PresetList::PresetListId) ||
            findInList (part, uuidText).isValid())
            continue;
        // Keyed by the UUID's text as the file has it, as the list's index is.
        auto& held = arrivalByUuid[slot (part)];
        const auto key = preset.valueTree.getProperty (MediaEntry::uuidId).toString();
        if (held.count (uuidText) != 0)
            continue;
        arrivals[scanned.rank] = { preset.valueTree, preset.valueTree.getProperty (MediaEntry::nameId).toString(),
                                   part };
        if (key.isNotEmpty())
            held.emplace (key, scanned.rank);
    }

    // The arrivals by rank are in the order of the lists: each list takes
    // its run of them in one merge, from its end so that the places found
    // stay right; of equal names, the later file goes behind.
    std::vector<const Arrival*> run;
    std::vector<int> places;
    for (size_t first = 0; first < arrivals.size();)
    {
        const auto part = arrivals[first].part;
        run.clear();
        for (; first < arrivals.size() && arrivals[first].part == part; ++first)
            if (arrivals[first].tree.isValid() && ! arrivals[first].dropped)
                run.push_back (&arrivals[first]);
        if (run.empty())
            continue;
        mergeIntoList (library.getPresetList (part), run, places);
    }
}

juce::ValueTree PresetManager::findLibraryRecord (const juce::File& file, const juce::String& uuidText)
{
    return findInList (PresetLibrary::getPartOfFile (file), uuidText);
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
