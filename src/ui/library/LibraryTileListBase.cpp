#include "ui/library/LibraryTileListBase.h"

#include "foundation/DebugLog.h"
#include "ui/library/LibraryView.h"

LibraryTileListBase::LibraryTileListBase (const juce::ValueTree& first, const juce::ValueTree& second,
                                          TreeCallback tileClicked, TreeCallback actionsClicked)
    : firstTree (first), secondTree (second), onTileClicked (std::move (tileClicked)),
      onActionsClicked (std::move (actionsClicked))
{
}

LibraryTileListBase::~LibraryTileListBase()
{
    cancelPendingUpdate();
    slots.clear();
    tiles.clear (true);
}

void LibraryTileListBase::setFilter (const juce::String& newFilter)
{
    filter = newFilter;
    rebuildTileList();
    // Other entries now: they are shown from the top.
    if (auto* viewport = findParentComponentOfClass<juce::Viewport>())
        viewport->setViewPosition (0, 0);
}

void LibraryTileListBase::deleteTile (LibraryTileBase* tile)
{
    tiles.removeObject (tile, true);
}

void LibraryTileListBase::addIfPasses (const juce::ValueTree& entry, const LibraryFilter& parsed)
{
    const bool passes =
        parsed.isEmpty() ||
        parsed.passes (
            entry, [this] (const juce::ValueTree& e, const juce::String& word) { return entryMatchesSearch (e, word); },
            [this] (const juce::ValueTree& e, const juce::String& token) { return entryMatchesFilter (e, token); });
    if (passes)
        slots.push_back ({ entry, nullptr, false });
}

void LibraryTileListBase::rebuildTileList()
{
    slots.clear();
    tiles.clear (true);
    repaint();

    {
        const juce::ScopedValueSetter<bool> rebuilding (isRebuilding, true);
        createNewTile();
        const LibraryFilter parsed (filter);
        forEachEntry ([this, &parsed] (const juce::ValueTree& entry) { addIfPasses (entry, parsed); });
    }

    if (auto* view = findParentComponentOfClass<LibraryView>())
        view->resized();

    setHeightToContent();
    updateTileLayout();
    logPlaceIfChanged();
}

void LibraryTileListBase::createLibraryTile (const juce::ValueTree& entry)
{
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
    if (place == loggedPlace)
        return;
    loggedPlace = place;
    DebugLog ("LibraryTileList", logName + " shows " + juce::String (place.first) + " at " + juce::String (place.second));
}

void LibraryTileListBase::addLibraryTile (std::unique_ptr<LibraryTileBase> tile)
{
    if (tile == nullptr)
        return;
    auto* raw = tiles.add (tile.release());
    slots.push_back ({ raw->getLibraryEntryVT(), raw, true });
    addAndMakeVisible (raw);
}

void LibraryTileListBase::removeLibraryTile (const juce::ValueTree& entry)
{
    for (auto i = (int) slots.size(); --i >= 0;)
    {
        auto& slot = slots[(size_t) i];
        const auto shown = slot.ownTile ? slot.tile->getLibraryEntryVT() : slot.entry;
        if (shown != entry)
            continue;
        if (slot.tile != nullptr)
            deleteTile (slot.tile);
        slots.erase (slots.begin() + i);
    }
    repaint();
    triggerAsyncUpdate();
}

void LibraryTileListBase::forEachLibraryTile (const std::function<bool (LibraryTileBase*)>& function)
{
    juce::Array<juce::Component::SafePointer<juce::Component>> children;
    for (auto* child : getChildren())
        children.add (child);

    for (auto& child : children)
        if (auto* tile = dynamic_cast<LibraryTileBase*> (child.getComponent()))
            if (! function (tile))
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

void LibraryTileListBase::setHeightToContent()
{
    const juce::ScopedValueSetter<bool> updating (isUpdatingLayout, true);
    setSize (getWidth(), (int) getRequiredComponentHeight());
}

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

void LibraryTileListBase::parentHierarchyChanged()
{
    if (! isUpdatingLayout)
        placeTiles();
}

juce::Range<int> LibraryTileListBase::getWantedIndices() const
{
    auto* viewport = findParentComponentOfClass<juce::Viewport>();
    if (viewport == nullptr)
        return { 0, (int) slots.size() };

    // Tiles are kept for half a view above and below, so that scrolling
    // finds the next ones built.
    const auto visible = getLocalBounds().getIntersection (getLocalArea (viewport, viewport->getLocalBounds()));
    if (visible.isEmpty())
        return {};
    return getIndicesInArea (visible.expanded (0, visible.getHeight() / 2));
}

void LibraryTileListBase::placeTiles()
{
    if (isRebuilding)
        return;

    const auto wanted = getWantedIndices();

    int childIndex = 0;
    for (int i = 0; i < (int) slots.size(); ++i)
    {
        auto& slot = slots[(size_t) i];
        const bool keep = slot.ownTile || wanted.contains (i);
        if (! keep)
        {
            if (slot.tile != nullptr)
            {
                deleteTile (slot.tile);
                slot.tile = nullptr;
            }
            continue;
        }

        const bool isNew = slot.tile == nullptr;
        if (isNew)
        {
            auto tile = createLibraryEntryComponent (slot.entry, firstTree, secondTree);
            if (tile == nullptr)
                continue;
            slot.tile = tiles.add (tile.release());
            addAndMakeVisible (slot.tile, childIndex);
        }
        slot.tile->setBounds (getTileBounds (i));
        ++childIndex;
        if (isNew)
            tileBuilt (*slot.tile);
    }
}
