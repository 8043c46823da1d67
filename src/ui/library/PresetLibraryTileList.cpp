/*
 * Keeps a grid of tiles in step with one part's preset list, the location index and the
 * instrument's current preset. Added and removed presets arrive through the PresetList callbacks,
 * while property and location changes arrive through this class's own tree listener. Location
 * changes are thinned out and passed on to the tiles, which re-read the index themselves. The
 * selection is a remembered name, applied to existing tiles when it is set and to new ones as they
 * are built.
 */
#include "ui/library/PresetLibraryTileList.h"

#include "content/editbuffer/SongEditBufferManager.h"
#include "content/library/PresetEntry.h"
#include "ui/library/LibraryFilter.h"
#include "ui/library/PresetLibraryTile.h"

PresetLibraryTileList::PresetLibraryTileList (LumoMode::ModeId part, const juce::ValueTree& persistentTree,
                                              const juce::ValueTree& runtimeTree, TreeCallback openEntryCallback,
                                              TreeCallback entryActionsCallback)
    : LibraryTileListGrid (persistentTree, runtimeTree, std::move (openEntryCallback),
                           std::move (entryActionsCallback)),
      mode (part)
{
    deviceProperties.wrap (runtimeTree);
    commProperties.wrap (runtimeTree);
    presetLibrary.wrap (runtimeTree);

    auto listTree = presetLibrary.isBound() ? presetLibrary.getPresetList (part) : juce::ValueTree();
    // A tree of another type counts as no list. The PresetList object is made regardless, so later
    // code tests isBound rather than the pointer.
    if (! listTree.hasType (PresetList::PresetListId))
        listTree = {};
    presetList = std::make_unique<PresetList> (listTree);

    if (presetList->isBound())
    {
        juce::Component::SafePointer<PresetLibraryTileList> self (this);
        presetList->onPresetAdded = [self] (juce::ValueTree preset)
        {
            if (self != nullptr)
                self->createLibraryTile (preset);
        };
        presetList->onPresetRemoved = [self] (juce::ValueTree preset)
        {
            if (self != nullptr)
                self->removeLibraryTile (preset);
        };
        presetList->valueTree.addListener (presetList.get());
        // Two listeners share this tree: the PresetList itself, and this grid, which handles
        // property changes of the presets.
        presetList->valueTree.addListener (this);
    }
    // The index must be wrapped before the first tiles are built, because a tile reads it while
    // being bound.
    listenToLocations();
    if (presetList->isBound())
        rebuildTileList();

    deviceProperties.onPresetName = [this, part] (LumoMode::ModeId changedPart, juce::String name)
    {
        if (changedPart != part)
            return;
        // The name is captured by value because the poster may run this after the callback has
        // returned.
        poster.runOrPost ([this, name] { setSelectedLibraryTile (name); });
    };
    deviceProperties.valueTree.addListener (&deviceProperties);
}

PresetLibraryTileList::~PresetLibraryTileList()
{
    deviceProperties.valueTree.removeListener (&deviceProperties);
    deviceProperties.onPresetName = nullptr;
    if (presetList->isBound())
    {
        presetList->valueTree.removeListener (presetList.get());
        presetList->valueTree.removeListener (this);
    }
    listenedLocations.removeListener (this);
    // The tiles hold references to presetLocations and commProperties. The inherited container
    // would outlive those members, so it is emptied here while they still exist.
    tiles.clear (true);
}

void PresetLibraryTileList::updateTileLayout()
{
    // Built before it has a place, the list would make a tile for every
    // preset of the part: it waits for a size or a parent.
    if (getParentComponent() != nullptr || getWidth() > 0)
        LibraryTileListGrid::updateTileLayout();
}

void PresetLibraryTileList::listenToLocations()
{
    // Letting go of the previous tree first allows repeated calls: this runs at construction and
    // again when the index appears under firstTree. Until then firstTree is the one listened to,
    // so that its arrival is noticed.
    listenedLocations.removeListener (this);
    presetLocations.wrap (firstTree);
    listenedLocations = presetLocations.isBound() ? presetLocations.valueTree : firstTree;
    listenedLocations.addListener (this);
}

bool PresetLibraryTileList::isOfLocations (const juce::ValueTree& tree) const
{
    return presetLocations.isBound() &&
           (tree == presetLocations.valueTree || tree.isAChildOf (presetLocations.valueTree));
}

void PresetLibraryTileList::locationsChanged()
{
    // A listing writes thousands of locations in a row: the tiles' refresh
    // is put off again at most every few milliseconds, not at every write
    // (a tile built meanwhile reads the index as it is when it is bound).
    const auto now = juce::Time::getMillisecondCounter();
    // Unsigned subtraction stays right when the counter wraps: from 0xFFFFFFF8 to 12 gives 20,
    // which passes. With notices at 1000, 1010 and 1020 ms the middle one is skipped, but its
    // write is still seen, because the tiles read the index about a second after the last notice.
    if (now - lastLocationsNoticeMs < locationsNoticeSpacingMs)
        return;
    lastLocationsNoticeMs = now;
    // Every tile, the pooled ones too: one taken back for its own preset
    // shows its marks without being bound again.
    for (auto* tile : tiles)
        if (auto* preset = dynamic_cast<PresetLibraryTile*> (tile))
            preset->noteLocationsChanged();
}

void PresetLibraryTileList::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Only properties of the list's direct children count as preset changes.
    if (presetList->isBound() && tree.getParent() == presetList->valueTree)
        entryChanged (property);
    else if (isOfLocations (tree))
        locationsChanged();
}

void PresetLibraryTileList::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (isOfLocations (parent))
        locationsChanged();
    else if (! presetLocations.isBound() && parent == firstTree && child.hasType (MediaLocations::PresetLocationsId))
    {
        // The index has just appeared, so listening moves from its parent to the index itself. The
        // tiles are notified too, as those already bound found no locations.
        listenToLocations();
        locationsChanged();
    }
}

void PresetLibraryTileList::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree&, int)
{
    if (isOfLocations (parent))
        locationsChanged();
}

void PresetLibraryTileList::setFilter (const juce::String& newFilter)
{
    LibraryTileListBase::setFilter (newFilter);
    // The name is read afresh from the edit buffer, replacing the remembered one.
    setSelectedLibraryTile (getCurrentPresetName());
}

void PresetLibraryTileList::visibilityChanged()
{
    // While hidden or not connected, the last selection is left as it is.
    if (isVisible() && commProperties.getConnectionStatus() == CommProperties::Connected)
        setSelectedLibraryTile (getCurrentPresetName());
}

void PresetLibraryTileList::forEachEntry (const EntryFunction& function)
{
    if (! presetList->isBound())
        return;
    presetList->forEachPreset (
        [&function] (juce::ValueTree preset)
        {
            if (preset.isValid())
                function (preset);
            return true;
        });
}

bool PresetLibraryTileList::entryMatchesSearch (const juce::ValueTree& entry, const juce::String& word)
{
    const auto text = word.toLowerCase();
    // Either test is enough: a matching tag, or a name that begins with the word.
    return LibraryFilter::tagMatches (entry, text) || LibraryFilter::nameBeginsWith (entry, text);
}

bool PresetLibraryTileList::entryMatchesFilter (const juce::ValueTree& entry, const juce::String& token)
{
    return LibraryFilter::matchesPillToken (entry, token);
}

std::unique_ptr<LibraryTileBase> PresetLibraryTileList::createLibraryEntryComponent (
    const juce::ValueTree& entry, const juce::ValueTree& persistentTree, const juce::ValueTree& runtimeTree)
{
    return std::make_unique<PresetLibraryTile> (entry, persistentTree, runtimeTree, presetLocations, commProperties,
                                                onTileClicked, onActionsClicked);
}

juce::String PresetLibraryTileList::getCurrentPresetName() const
{
    // The first preset entry of this part wins; trees of other types are passed over.
    for (const auto& preset : SongEditBufferManager::getEditBufferPresetVTs (secondTree))
        if (preset.hasType (PresetEntry::PresetEntryId) &&
            LumoMode::getModeId (preset.getProperty (PresetEntry::modeId).toString()) == mode)
            return preset.getProperty (MediaEntry::nameId).toString();
    return {};
}

void PresetLibraryTileList::setSelectedLibraryTile (const juce::String& name)
{
    // Remembered before the walk, so tileBuilt can mark tiles made later. Presets sharing a name
    // are all selected together.
    selectedName = name;
    forEachLibraryTile (
        [&name] (LibraryTileBase* tile)
        {
            tile->setSelected (tile->getLibraryEntryVT().getProperty (MediaEntry::nameId).toString() == name);
            tile->repaint();
            return true;
        });
}

void PresetLibraryTileList::tileBuilt (LibraryTileBase& tile)
{
    // Tiles come and go as the grid scrolls; a new one takes the selection too.
    tile.setSelected (tile.getLibraryEntryVT().getProperty (MediaEntry::nameId).toString() == selectedName);
}
