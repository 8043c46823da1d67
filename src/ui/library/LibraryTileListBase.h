#pragma once

#include "ui/library/LibraryFilter.h"
#include "ui/library/LibraryTileBase.h"

#include <functional>
#include <vector>

/** The tiles of one library list. It decides entry by entry whether an
    entry passes the current filter string, keeps the entries that pass in
    library order (after the tile a subclass may put first, such as the
    new-song row) and sizes its own height to them. It sits in a viewport and
    builds tiles only for the entries in and near the viewport's view, so a
    library of thousands of entries rebuilds at typing speed; without a
    viewport every entry has its tile. The rows and grid layouts give the
    places; the concrete lists give the entries, the two match tests and the
    tiles. */
class LibraryTileListBase : public juce::Component, private juce::AsyncUpdater
{
public:
    using TreeCallback = LibraryTileBase::TreeCallback;
    using EntryFunction = std::function<void (const juce::ValueTree& entry)>;

    LibraryTileListBase (const juce::ValueTree& firstTree, const juce::ValueTree& secondTree,
                         TreeCallback onTileClicked, TreeCallback onActionsClicked);
    ~LibraryTileListBase() override;

    /** Stores the filter string and rebuilds the tiles. */
    virtual void setFilter (const juce::String& newFilter);

    /** The height the shown entries need. */
    virtual float getRequiredComponentHeight() = 0;

    /** Places every tile. */
    virtual void updateTileLayout() = 0;

    /** Called first in every rebuild; a list that shows a tile ahead of the
        entries adds it here with addLibraryTile. */
    virtual void createNewTile() = 0;

    /** Calls the function for every entry of the library, in its order. */
    virtual void forEachEntry (const EntryFunction& function) = 0;

    /** Whether the entry matches one search word (trimmed, lower-case, no "#"). */
    virtual bool entryMatchesSearch (const juce::ValueTree& entry, const juce::String& word) = 0;

    /** Whether the entry matches one filter token ("filter:" and a name). */
    virtual bool entryMatchesFilter (const juce::ValueTree& entry, const juce::String& token) = 0;

    /** The tile of one entry, wired with onTileClicked and onActionsClicked. */
    virtual std::unique_ptr<LibraryTileBase> createLibraryEntryComponent (const juce::ValueTree& entry,
                                                                          const juce::ValueTree& firstTree,
                                                                          const juce::ValueTree& secondTree) = 0;

    /** Drops every tile, collects the entries that pass the filter again,
        lets the enclosing library view lay out and sizes the list. */
    void rebuildTileList();

    /** Shows the entry at the end of the list when it passes the filter
        (for entries added to the library between rebuilds). The list is
        laid out once on the next turn of the message loop, however many
        entries arrive before it. */
    void createLibraryTile (const juce::ValueTree& entry);

    /** Appends a tile the list does not build itself; it stays until the
        next rebuild. */
    void addLibraryTile (std::unique_ptr<LibraryTileBase> tile);

    /** Removes every shown entry that is this very tree (not an equal one);
        the tiles after it move up on the next turn of the message loop. */
    void removeLibraryTile (const juce::ValueTree& entry);

    /** Calls the function for each tile among the list's children, in child
        order, until it returns false; the children may change meanwhile. */
    void forEachLibraryTile (const std::function<bool (LibraryTileBase*)>& function);

    void resized() override;
    void moved() override;
    void parentSizeChanged() override;
    void parentHierarchyChanged() override;

    /** The entries shown, in display order (a tile added with addLibraryTile
        counts with its own entry tree). */
    int getNumShownEntries() const { return (int) slots.size(); }
    juce::ValueTree getShownEntry (int index) const;

    /** The tile of a shown entry; null while it is far from the view. */
    LibraryTileBase* getTileForShownEntry (int index) const;

    const juce::String& getFilter() const { return filter; }

    juce::ValueTree firstTree, secondTree;
    TreeCallback onTileClicked, onActionsClicked;

    /** With a name, the list logs "<name> shows <n> at <y>" whenever the
        number of entries shown or its scroll position has changed after it
        was scrolled or laid out. */
    juce::String logName;

protected:
    /** Where the tile of the shown entry at that index goes. */
    virtual juce::Rectangle<int> getTileBounds (int index) const = 0;

    /** The indices (first, one past the last) whose places meet the area. */
    virtual juce::Range<int> getIndicesInArea (juce::Rectangle<int> area) const = 0;

    /** Called for every tile the list builds for an entry, once it is in
        place: tiles come and go as the view scrolls, so a list that marks
        tiles (the active preset, the instrument's song) marks them here as
        well as when its state changes. */
    virtual void tileBuilt (LibraryTileBase&) {}

    /** Builds the tiles of the entries in and near the view, deletes the
        others and puts each tile in its place; the layouts call it. */
    void placeTiles();

    /** The entries that have tiles: those in and near the enclosing
        viewport's view, or all of them without a viewport. */
    juce::Range<int> getWantedIndices() const;

    bool isUpdatingLayout = false;
    juce::OwnedArray<LibraryTileBase> tiles;
    juce::String filter;

private:
    struct Slot
    {
        juce::ValueTree entry;
        LibraryTileBase* tile = nullptr;
        bool ownTile = false; // added with addLibraryTile: kept until the next rebuild
    };

    void addIfPasses (const juce::ValueTree& entry, const LibraryFilter& parsed);
    void handleAsyncUpdate() override;
    void deleteTile (LibraryTileBase* tile);
    void setHeightToContent();
    void logPlaceIfChanged();

    std::vector<Slot> slots;
    std::pair<int, int> loggedPlace { -1, -1 };
    bool isRebuilding = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LibraryTileListBase)
};
