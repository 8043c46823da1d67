/*
 * Turns a library's entries into a filtered run of slots and lends tiles to the slots that want
 * one. A rebuild returns the entries' tiles to a pool, collects the entries that pass, sets the
 * height and then places tiles; scrolling repeats only the placing. Entries that come or go singly
 * edit the slots at once and leave sizing and placing to one asynchronous update. The tiles array
 * owns the tiles while slots and pool hold plain pointers, so a tile must leave both before it is
 * deleted.
 */
#include "ui/library/LibraryTileListBase.h"

#include "content/library/MediaEntry.h"
#include "foundation/DebugLog.h"

#include <algorithm>

// The list starts empty: filling it calls pure virtual methods, which cannot run until the
// subclass is constructed.
LibraryTileListBase::LibraryTileListBase (const juce::ValueTree& first, const juce::ValueTree& second,
                                          TreeCallback tileClicked, TreeCallback actionsClicked)
    : firstTree (first), secondTree (second), onTileClicked (std::move (tileClicked)),
      onActionsClicked (std::move (actionsClicked))
{
}

LibraryTileListBase::~LibraryTileListBase()
{
    // A layout still pending must not run on a half-destroyed list. The plain pointers go next,
    // then the tiles they point to.
    cancelPendingUpdate();
    slots.clear();
    pool.clear();
    tiles.clear (true);
}

void LibraryTileListBase::setFilter (const juce::String& newFilter)
{
    filter = newFilter;
    // This places tiles for the old scroll position; if the jump to the top then moves the list,
    // moved() places them again.
    rebuildTileList();
    // Other entries now: they are shown from the top.
    if (auto* viewport = findParentComponentOfClass<juce::Viewport>())
        viewport->setViewPosition (0, 0);
}

// The slot's pointer is left dangling, so callers erase or clear the slot straight afterwards.
void LibraryTileListBase::deleteTile (LibraryTileBase* tile)
{
    pool.erase (std::remove (pool.begin(), pool.end(), tile), pool.end());
    tiles.removeObject (tile, true);
}

// The caller must drop the slot's pointer too, or the same tile could be lent to a second slot.
void LibraryTileListBase::toPool (LibraryTileBase* tile)
{
    // Hidden rather than taken out: a tile that is not showing is moved and
    // bound again without asking the display whether the window is
    // minimised, as every change of a showing component does.
    tile->setVisible (false);
    pool.push_back (tile);
}

// Returns null when no pooled tile can serve, and the caller then builds one. The comparison is by
// identity: two trees with equal content do not match.
LibraryTileBase* LibraryTileListBase::tileFromPool (const juce::ValueTree& entry)
{
    // The tile that showed this very entry needs nothing new; another is
    // bound to it when it can be.
    for (auto it = pool.begin(); it != pool.end(); ++it)
        if ((*it)->getLibraryEntryVT() == entry)
        {
            auto* tile = *it;
            pool.erase (it);
            return tile;
        }
    while (! pool.empty())
    {
        auto* tile = pool.back();
        pool.pop_back();
        if (tile->rebindTo (entry))
            return tile;
        // A tile that refuses the entry is deleted, not put back, so the loop ends after at most
        // one pass over the pool.
        tiles.removeObject (tile, true);
    }
    return nullptr;
}

bool LibraryTileListBase::passes (const juce::ValueTree& entry, const LibraryFilter& parsed,
                                  const LibraryFilter::Key* key)
{
    if (parsed.isEmpty())
        return true;
    // With a key the subclass's two tests are not called; names count as matches only for
    // tagsAndNames.
    if (key != nullptr)
        return parsed.passes (*key, getKeyedMatch() == KeyedMatch::tagsAndNames);
    return parsed.passes (
        entry, [this] (const juce::ValueTree& e, const juce::String& word) { return entryMatchesSearch (e, word); },
        [this] (const juce::ValueTree& e, const juce::String& token) { return entryMatchesFilter (e, token); });
}

void LibraryTileListBase::addIfPasses (const juce::ValueTree& entry, const LibraryFilter& parsed,
                                       const LibraryFilter::Key* key)
{
    // An entry that arrives singly brings no key. One is read for this test alone and not stored;
    // the next filtered collection reads its own. An empty filter passes everything, so it skips
    // the reading.
    if (getKeyedMatch() != KeyedMatch::none && key == nullptr && ! parsed.isEmpty())
    {
        const LibraryFilter::Key own (entry);
        if (passes (entry, parsed, &own))
            slots.push_back ({ entry, nullptr, false });
        return;
    }
    if (passes (entry, parsed, key))
        slots.push_back ({ entry, nullptr, false });
}

// Walks the library once to fill the slots and count both kinds on the way, which spares
// countKinds a walk of its own.
void LibraryTileListBase::collectKeyed (const LibraryFilter& parsed)
{
    numReadOnly = numOthers = 0;
    kindsCounted = true;
    if (parsed.isEmpty())
    {
        // Every entry passes: no key is needed yet.
        forEachEntry (
            [this] (const juce::ValueTree& entry)
            {
                ++((bool) entry.getProperty (MediaEntry::readOnlyId, false) ? numReadOnly : numOthers);
                slots.push_back ({ entry, nullptr, false });
            });
        return;
    }

    // The keys read before are kept for the entries still in their place
    // (or a few places on, past removed ones); the others are read now.
    std::vector<Keyed> fresh;
    fresh.reserve (keyed.size() + 16);
    size_t next = 0;
    const bool reuse = ! keysStale;
    forEachEntry (
        [&] (const juce::ValueTree& entry)
        {
            // Looks at most eight keys ahead. With old keys A B C D and B removed, C is found one
            // place on and B's key is dropped. A new entry finds nothing and leaves next alone, so
            // its successors still match. After eight or more removals in a row the later entries
            // miss the window and are read anew: slower, but with the same result.
            if (reuse)
                for (size_t ahead = next; ahead < keyed.size() && ahead < next + 8; ++ahead)
                    if (keyed[ahead].entry == entry)
                    {
                        // The moved-from key is not looked at again, because next steps past it.
                        fresh.push_back (std::move (keyed[ahead]));
                        next = ahead + 1;
                        return;
                    }
            fresh.push_back ({ entry, LibraryFilter::Key (entry) });
        });
    // Replaced only after the walk, which still searches the old keys.
    keyed = std::move (fresh);
    keysStale = false;

    for (const auto& k : keyed)
    {
        ++(k.key.readOnly ? numReadOnly : numOthers);
        addIfPasses (k.entry, parsed, &k.key);
    }
}

void LibraryTileListBase::rebuildTileList()
{
    // The entries' tiles wait in the pool for the entries that pass now;
    // the tiles the list does not build go.
    for (auto& slot : slots)
        if (slot.tile != nullptr)
        {
            // Tiles from addLibraryTile are deleted because createNewTile makes them again below.
            if (slot.ownTile)
                deleteTile (slot.tile);
            else
                toPool (slot.tile);
        }
    slots.clear();
    repaint();

    {
        // While this is set, placeTiles does nothing and createLibraryTile neither counts nor
        // schedules a layout. It must be reset before the layout below, which would otherwise
        // place no tiles.
        const juce::ScopedValueSetter<bool> rebuilding (isRebuilding, true);
        // Runs before the entries are collected, so a tile it adds takes index 0.
        createNewTile();
        const LibraryFilter parsed (filter);
        if (getKeyedMatch() != KeyedMatch::none)
            collectKeyed (parsed);
        else
            forEachEntry ([this, &parsed] (const juce::ValueTree& entry) { addIfPasses (entry, parsed); });
    }

    // The height comes first: the grid and row layouts clip tile bounds to it, so tiles placed
    // against an old, shorter height could be cut to nothing.
    setHeightToContent();
    updateTileLayout();
    logPlaceIfChanged();
}

// Only marks what is out of date; the shown entries stay as they are until a rebuild.
void LibraryTileListBase::entryChanged (const juce::Identifier& property)
{
    if (property == MediaEntry::nameId || property == MediaEntry::tagListId || property == MediaEntry::urlId ||
        property == MediaEntry::readOnlyId)
        keysStale = true;
    if (property == MediaEntry::readOnlyId)
        kindsCounted = false;
}

void LibraryTileListBase::countKinds()
{
    if (kindsCounted)
        return;
    numReadOnly = numOthers = 0;
    forEachEntry ([this] (const juce::ValueTree& entry)
                  { ++((bool) entry.getProperty (MediaEntry::readOnlyId, false) ? numReadOnly : numOthers); });
    kindsCounted = true;
}

int LibraryTileListBase::getNumReadOnlyEntries()
{
    countKinds();
    return numReadOnly;
}

int LibraryTileListBase::getNumOtherEntries()
{
    countKinds();
    return numOthers;
}

void LibraryTileListBase::createLibraryTile (const juce::ValueTree& entry)
{
    // Counted whether or not it passes the filter. If the counts are out of date they are left
    // alone, as the next countKinds walk will include this entry.
    if (kindsCounted && ! isRebuilding)
        ++((bool) entry.getProperty (MediaEntry::readOnlyId, false) ? numReadOnly : numOthers);
    addIfPasses (entry, LibraryFilter (filter));
    if (! isRebuilding)
        triggerAsyncUpdate();
}

void LibraryTileListBase::handleAsyncUpdate()
{
    setHeightToContent();
    updateTileLayout();
    logPlaceIfChanged();
}

void LibraryTileListBase::logPlaceIfChanged()
{
    auto* viewport = findParentComponentOfClass<juce::Viewport>();
    if (logName.isEmpty() || viewport == nullptr)
        return;
    // The list's own place, not the viewport's: a scroll moves the list
    // before the viewport takes its new position.
    const std::pair<int, int> place { getNumShownEntries(), -getY() };
    // The stored place starts at -1, -1, which no count can equal, so the first place is logged.
    if (place == loggedPlace)
        return;
    loggedPlace = place;
    DebugLog ("LibraryTileList",
              logName + " shows " + juce::String (place.first) + " at " + juce::String (place.second));
}

void LibraryTileListBase::addLibraryTile (std::unique_ptr<LibraryTileBase> tile)
{
    if (tile == nullptr)
        return;
    // Ownership passes to the tiles array; the slot keeps only the pointer.
    auto* raw = tiles.add (tile.release());
    slots.push_back ({ raw->getLibraryEntryVT(), raw, true });
    // Shown once it is in its place.
    addChildComponent (raw);
}

void LibraryTileListBase::removeLibraryTile (const juce::ValueTree& entry)
{
    if (kindsCounted && entry.isValid())
        --((bool) entry.getProperty (MediaEntry::readOnlyId, false) ? numReadOnly : numOthers);
    // Runs backwards so that erasing a slot does not shift the ones still to be checked.
    for (auto i = (int) slots.size(); --i >= 0;)
    {
        auto& slot = slots[(size_t) i];
        // An added tile is asked for its present entry instead of relying on the copy in its slot.
        const auto shown = slot.ownTile ? slot.tile->getLibraryEntryVT() : slot.entry;
        if (shown != entry)
            continue;
        if (slot.tile != nullptr)
        {
            if (slot.ownTile)
                deleteTile (slot.tile);
            else
                toPool (slot.tile);
        }
        slots.erase (slots.begin() + i);
    }
    repaint();
    triggerAsyncUpdate();
}

void LibraryTileListBase::forEachLibraryTile (const std::function<bool (LibraryTileBase*)>& function)
{
    // Collected up front because the function may rebuild the list. A tile deleted meanwhile turns
    // null and is skipped; one that only went to the pool is still visited.
    std::vector<juce::Component::SafePointer<LibraryTileBase>> shown;
    for (const auto& slot : slots)
        if (slot.tile != nullptr)
            shown.emplace_back (slot.tile);

    for (auto& tile : shown)
        if (tile != nullptr && ! function (tile.getComponent()))
            return;
}

juce::ValueTree LibraryTileListBase::getShownEntry (int index) const
{
    if (! juce::isPositiveAndBelow (index, (int) slots.size()))
        return {};
    const auto& slot = slots[(size_t) index];
    return slot.ownTile ? slot.tile->getLibraryEntryVT() : slot.entry;
}

LibraryTileBase* LibraryTileListBase::getTileForShownEntry (int index) const
{
    return juce::isPositiveAndBelow (index, (int) slots.size()) ? slots[(size_t) index].tile : nullptr;
}

// setSize calls resized() at once; the flag stops that call from starting a second layout. The
// width is kept, since the grid's height depends on it.
void LibraryTileListBase::setHeightToContent()
{
    const juce::ScopedValueSetter<bool> updating (isUpdatingLayout, true);
    setSize (getWidth(), (int) getRequiredComponentHeight());
}

// Reached for size changes from outside: a new width can change the number of columns and so the
// height.
void LibraryTileListBase::resized()
{
    if (isUpdatingLayout)
        return;
    setHeightToContent();
    updateTileLayout();
}

void LibraryTileListBase::moved()
{
    // A viewport scrolls by moving the list: other entries come into view.
    if (! isUpdatingLayout)
        placeTiles();
    logPlaceIfChanged();
}

void LibraryTileListBase::parentSizeChanged()
{
    if (! isUpdatingLayout)
        placeTiles();
}

// Leaving the viewport makes the wanted range empty, which sends the entries' tiles to the pool.
void LibraryTileListBase::parentHierarchyChanged()
{
    if (! isUpdatingLayout)
        placeTiles();
}

juce::Range<int> LibraryTileListBase::getWantedIndices() const
{
    auto* viewport = findParentComponentOfClass<juce::Viewport>();
    if (viewport == nullptr)
        return hadViewport ? juce::Range<int>() : juce::Range<int> (0, (int) slots.size());

    // Tiles are kept for half a view above and below, so that scrolling
    // finds the next ones built.
    const auto visible = getLocalBounds().getIntersection (getLocalArea (viewport, viewport->getLocalBounds()));
    if (visible.isEmpty())
        return {};
    // A view from 1000 to 1400 is widened by 200 each way, to 800 to 1600. The range may run past
    // the last slot; placeTiles only tests indices that exist.
    return getIndicesInArea (visible.expanded (0, visible.getHeight() / 2));
}

void LibraryTileListBase::placeTiles()
{
    if (isRebuilding)
        return;
    // A page hidden in its screen keeps its tiles as they are until it shows.
    auto* viewport = findParentComponentOfClass<juce::Viewport>();
    if (viewport != nullptr && viewport->getParentComponent() != nullptr && ! viewport->isVisible())
        return;
    // Once set it stays set, so a list taken out of its viewport does not suddenly build a tile
    // for every entry.
    hadViewport = hadViewport || viewport != nullptr;

    const auto wanted = getWantedIndices();

    // The tiles that leave first, so that the ones that come can take them.
    for (int i = 0; i < (int) slots.size(); ++i)
    {
        auto& slot = slots[(size_t) i];
        if (slot.tile != nullptr && ! slot.ownTile && ! wanted.contains (i))
        {
            toPool (slot.tile);
            slot.tile = nullptr;
        }
    }

    for (int i = 0; i < (int) slots.size(); ++i)
    {
        auto& slot = slots[(size_t) i];
        if (! slot.ownTile && ! wanted.contains (i))
            continue;

        if (slot.tile != nullptr)
        {
            // A tile that stays is still moved, as removals may have changed its index.
            slot.tile->setBounds (getTileBounds (i));
            slot.tile->setVisible (true);
            continue;
        }

        // Placed while hidden or before it is a child, then shown.
        slot.tile = tileFromPool (slot.entry);
        // If the subclass gives no tile either, the slot stays empty and is tried again at the
        // next placing.
        if (slot.tile == nullptr)
        {
            auto tile = createLibraryEntryComponent (slot.entry, firstTree, secondTree);
            if (tile == nullptr)
                continue;
            slot.tile = tiles.add (tile.release());
        }
        slot.tile->setBounds (getTileBounds (i));
        // Called for reused tiles as well as new ones, so marks left from a previous entry can be
        // corrected.
        tileBuilt (*slot.tile);
        // Pooled tiles are still children; only a new one has to be added.
        if (slot.tile->getParentComponent() != this)
            addChildComponent (slot.tile);
        slot.tile->setVisible (true);
    }
}
