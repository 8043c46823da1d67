/*
 * Wraps a tree whose children are presets, finds or removes them by UUID through MediaEntry, and
 * turns tree changes into calls to its callbacks. The child handlers report only changes directly
 * under the list, and an unset callback is skipped.
 */
#include "content/library/PresetList.h"

#include "content/library/MediaEntry.h"

const juce::Identifier PresetList::PresetListId ("PresetList");
const juce::Identifier PresetList::ModePropertyId ("mode");

PresetList::PresetList() : ValueTreeWrapper (PresetListId) {}

PresetList::PresetList (const juce::ValueTree& tree) : ValueTreeWrapper (PresetListId)
{
    wrap (tree);
}

void PresetList::initValueTree()
{
    setValue (juce::String(), ModePropertyId, true);
}

// The local wrapper may go out of scope because a ValueTree is a counted reference: the returned
// one keeps the new list alive.
juce::ValueTree PresetList::create (const juce::String& partName)
{
    PresetList list;
    list.wrapOrCreate (juce::ValueTree());
    list.setValue (partName, ModePropertyId, true);
    return list.valueTree;
}

juce::ValueTree PresetList::findPreset (const juce::Uuid& uuid) const
{
    const auto preset = MediaEntry::findChildWithUuid (valueTree, uuid);
    MediaEntry::completeDeferred (preset);
    return preset;
}

void PresetList::removePreset (const juce::Uuid& uuid)
{
    const auto preset = MediaEntry::findChildWithUuid (valueTree, uuid);
    // Removed as found, without the completion findPreset does; the null undo manager means it
    // cannot be undone.
    if (preset.isValid())
        valueTree.removeChild (preset, nullptr);
}

void PresetList::forEachPreset (const std::function<bool (juce::ValueTree)>& predicate)
{
    MediaEntry::forEachChild (valueTree, predicate);
}

void PresetList::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& id)
{
    if (id == ModePropertyId && onModeChanged)
        onModeChanged (valueTree.getProperty (ModePropertyId).toString());
}

void PresetList::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    // A ValueTree listener also hears of changes deeper down, so without this test a child added
    // inside a preset would be reported as a new preset.
    if (parent == valueTree && onPresetAdded)
        onPresetAdded (child);
}

void PresetList::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    // By now the child is detached, so its getParent() is invalid.
    if (parent == valueTree && onPresetRemoved)
        onPresetRemoved (child);
}

void PresetList::valueTreeChildOrderChanged (juce::ValueTree& parent, int oldIndex, int newIndex)
{
    if (parent == valueTree && onPresetOrderChanged)
        onPresetOrderChanged (oldIndex, newIndex);
}
