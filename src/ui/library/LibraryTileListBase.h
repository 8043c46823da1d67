#pragma once

#include "ui/library/LibraryFilter.h"
#include "ui/library/LibraryTileBase.h"

#include <functional>
#include <vector>

/** The tiles of one library list. It decides entry by entry whether an
    entry passes the current filter string, keeps the entries that pass in
    library order (after the tile a subclass may put first, such as the
    new-song row) and sizes its own height to them. It sits in a viewport and
    has tiles only for the entries in and near the viewport's view, so a
    library of thousands of entries rebuilds at typing speed; without a
    viewport every entry has its tile, and in a hidden viewport the tiles
    stay as they are until it shows. Tiles that leave the view wait in a pool
    and are bound to the next entries that need one (where the tile can be),
    instead of being deleted and built again. The rows and grid layouts give
    the places; the concrete lists give the entries, the two match tests (or
    the keys the filter reads once per entry) and the tiles. */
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

    /** How a list that matches as LibraryFilter's shared tests do matches
        search words: then the filter reads each entry's key (read once per
        entry and kept until the entry changes) instead of calling the two
        tests above. */
    enum class KeyedMatch
    {
        none,        // the two tests, entry by entry
        tags,        // words by tag, tokens by the pill rules
        tagsAndNames // words by tag or name, tokens by the pill rules
    };
    virtual KeyedMatch getKeyedMatch() const { return KeyedMatch::none; }

    /** The tile of one entry, wired with onTileClicked and onActionsClicked. */
    virtual std::unique_ptr<LibraryTileBase> createLibraryEntryComponent (const juce::ValueTree& entry,
                                                                          const juce::ValueTree& firstTree,
                                                                          const juce::ValueTree& secondTree) = 0;

    /** Collects the entries that pass the filter again, sizes the list and
        places the tiles, taking them from the pool (the tiles a list does
        not build, such as the new-song row, are made again). */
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

    /** Calls the function for each tile of a shown entry, in display order,
        until it returns false; the tiles may change meanwhile. */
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

    /** The library's entries, shown or not, that are read-only and the
        others: counted as entries come, go and change, not walked. */
    int getNumReadOnlyEntries();
    int getNumOtherEntries();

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

    /** Gives the entries in and near the view their tiles, puts the others'
        in the pool and each tile in its place; the layouts call it. */
    void placeTiles();

    /** A subclass that follows its entries tells of a change of one entry's
        property: when the filter reads it, the next rebuild reads the keys
        again, and when it is the read-only flag, the kinds are counted again. */
    void entryChanged (const juce::Identifier& property);

    /** The entries that have tiles: those in and near the enclosing
        viewport's view, or all of them without a viewport; none once the
        list has left the viewport it was in (as its screen closes). */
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

    /** An entry of the library as the filter reads it. */
    struct Keyed
    {
        juce::ValueTree entry;
        LibraryFilter::Key key;
    };

    bool passes (const juce::ValueTree& entry, const LibraryFilter& parsed, const LibraryFilter::Key* key);
    void addIfPasses (const juce::ValueTree& entry, const LibraryFilter& parsed,
                      const LibraryFilter::Key* key = nullptr);
    void collectKeyed (const LibraryFilter& parsed);
    void handleAsyncUpdate() override;
    void deleteTile (LibraryTileBase* tile);
    void toPool (LibraryTileBase* tile);
    LibraryTileBase* tileFromPool (const juce::ValueTree& entry);
    void countKinds();
    void setHeightToContent();
    void logPlaceIfChanged();

    std::vector<Slot> slots;
    std::vector<LibraryTileBase*> pool; // of tiles hidden among the children
    std::vector<Keyed> keyed;           // every entry in library order, when the list matches on keys
    bool keysStale = true;
    int numReadOnly = 0, numOthers = 0;
    bool kindsCounted = false;
    bool hadViewport = false;
    std::pair<int, int> loggedPlace { -1, -1 };
    bool isRebuilding = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LibraryTileListBase)
};
