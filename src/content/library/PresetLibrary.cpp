/*
 * Keeps one list of presets per part inside a single tree and finds, adds, removes and sorts
 * presets in them. Lists are found by their mode text and presets by UUID. Trees are shared
 * references, so a list or preset handed out here is the library's own node, and editing it edits
 * the library.
 */
#include "content/library/PresetLibrary.h"

const juce::Identifier PresetLibrary::PresetLibraryId ("PresetLibrary");

PresetLibrary::PresetLibrary() : ValueTreeWrapper (PresetLibraryId) {}

void PresetLibrary::initValueTree()
{
    for (int part = LumoMode::Drums; part <= LumoMode::Lead; ++part)
        valueTree.appendChild (PresetList::create (LumoMode::getName (part)), nullptr);
}

juce::ValueTree PresetLibrary::getPresetList (LumoMode::ModeId part) const
{
    const auto name = LumoMode::getName (part);
    for (const auto& child : valueTree)
        if (child.getProperty (PresetList::ModePropertyId).toString() == name)
            return child;
    return {};
}

void PresetLibrary::add (const PresetEntry& entry, LumoMode::ModeId part)
{
    const auto listTree = getPresetList (part);
    if (! listTree.isValid())
        return;
    PresetList list (listTree);
    if (! list.isBound() || ! entry.valueTree.isValid())
        return;
    // A preset whose UUID is already listed is dropped, so the first one added stays. The tree is
    // then appended itself, not a copy, and must have no other parent.
    if (entry.valueTree.hasType (PresetEntry::PresetEntryId))
    {
        const juce::Uuid uuid (entry.valueTree.getProperty (MediaEntry::uuidId).toString());
        if (list.findPreset (uuid).isValid())
            return;
    }
    list.valueTree.appendChild (entry.valueTree, nullptr);
}

LumoMode::ModeId PresetLibrary::getPartOfFile (const juce::File& file)
{
    if (file == juce::File())
        return LumoMode::Invalid;
    // For Bass/Deep.nuvrapreset the name looked up is "Bass". The extension is cut from the
    // folder's name too, so "Bass.old" also reads as "Bass".
    return LumoMode::getModeId (file.getParentDirectory().getFileNameWithoutExtension());
}

void PresetLibrary::add (const PresetEntry& entry)
{
    add (entry, getPartOfFile (entry.getLocalFile()));
}

void PresetLibrary::remove (const PresetEntry& entry)
{
    // Searches just the list of the entry's own mode, whereas add without a part goes by the
    // file's folder. The UUID form goes through all four lists.
    const auto listTree = getPresetList (entry.getMode());
    if (! listTree.isValid())
        return;
    PresetList (listTree).removePreset (juce::Uuid (entry.valueTree.getProperty (MediaEntry::uuidId).toString()));
}

void PresetLibrary::remove (const juce::Uuid& uuid)
{
    for (int part = LumoMode::Drums; part <= LumoMode::Lead; ++part)
    {
        const auto listTree = getPresetList ((LumoMode::ModeId) part);
        if (listTree.isValid())
            PresetList (listTree).removePreset (uuid);
    }
}

void PresetLibrary::sort()
{
    for (int part = LumoMode::Drums; part <= LumoMode::Lead; ++part)
    {
        auto listTree = getPresetList ((LumoMode::ModeId) part);
        if (listTree.hasType (PresetList::PresetListId))
            MediaEntry::sortList (listTree);
    }
}

juce::ValueTree PresetLibrary::getPreset (const juce::Uuid& uuid) const
{
    for (const auto& list : valueTree)
        if (const auto preset = MediaEntry::findChildWithUuid (list, uuid); preset.isValid())
        {
            MediaEntry::completeDeferred (preset);
            return preset;
        }
    return {};
}
