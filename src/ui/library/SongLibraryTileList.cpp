/*
 * Supplies the base list with song rows and keeps them in step with the library tree. The base
 * asks for entries, for matches against search words and pill tokens, and for the component of an
 * entry. In the other direction, the tree's callbacks add, remove or rebuild rows, and a changed
 * song property reaches entryChanged through the poster.
 */
#include "ui/library/SongLibraryTileList.h"

#include "ui/library/LibraryFilter.h"
#include "ui/library/NewLibraryTile.h"
#include "ui/library/SongLibraryTile.h"

SongLibraryTileList::SongLibraryTileList (const juce::ValueTree& persistentTree, const juce::ValueTree& runtimeTree,
                                          TreeCallback tileClicked, TreeCallback actionsClicked, TreeCallback newSong)
    : LibraryTileListRows (persistentTree, runtimeTree, std::move (tileClicked), std::move (actionsClicked)),
      newSongCallback (std::move (newSong))
{
    songLibrary.wrap (runtimeTree);

    // Without a library at the start the list stays empty for good.
    if (songLibrary.isBound())
    {
        songLibrary.valueTree.addListener (this);
        // Built here, since virtual calls made from the base constructor would not yet reach this
        // class's overrides.
        rebuildTileList();
    }
}

SongLibraryTileList::~SongLibraryTileList()
{
    // Also runs when no library was bound; juce ignores the removal of a listener that was not
    // added.
    songLibrary.valueTree.removeListener (this);
}

void SongLibraryTileList::updateTileLayout()
{
    // Without a parent the call is dropped, not remembered: the rows wait for the next call after
    // the list has been placed.
    if (getParentComponent() != nullptr)
        LibraryTileListRows::updateTileLayout();
}

void SongLibraryTileList::createNewTile()
{
    addLibraryTile (std::make_unique<NewLibraryTile> (firstTree, secondTree, newSongCallback));
}

void SongLibraryTileList::forEachEntry (const EntryFunction& function)
{
    songLibrary.forEachSong (
        [&function] (juce::ValueTree song)
        {
            function (song);
            return true;
        });
}

bool SongLibraryTileList::entryMatchesSearch (const juce::ValueTree& entry, const juce::String& word)
{
    // Songs are searched by their tags alone, never by name.
    return LibraryFilter::tagMatches (entry, word);
}

bool SongLibraryTileList::entryMatchesFilter (const juce::ValueTree& entry, const juce::String& token)
{
    return LibraryFilter::matchesPillToken (entry, token);
}

std::unique_ptr<LibraryTileBase> SongLibraryTileList::createLibraryEntryComponent (
    const juce::ValueTree& entry, const juce::ValueTree& persistentTree, const juce::ValueTree& runtimeTree)
{
    return std::make_unique<SongLibraryTile> (entry, persistentTree, runtimeTree, onTileClicked, onActionsClicked);
}

// Only a property of a direct child of the library counts, not one deeper inside a song. The
// parent is tested on the calling thread, and just the property's id travels on.
void SongLibraryTileList::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Kept on the message thread, where the filter reads it, wherever the
    // song was changed.
    if (tree.getParent() == songLibrary.valueTree)
        poster.runOrPost ([this, property] { entryChanged (property); });
}

void SongLibraryTileList::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    // juce reports additions anywhere below the library, so a child put into a song arrives here
    // too and is turned away by its parent.
    if (parent != songLibrary.valueTree || ! child.hasType (SongEntry::SongEntryId))
        return;
    createLibraryTile (child);
}

void SongLibraryTileList::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    // The child has already left the tree, so its former parent is known only from the argument.
    if (parent != songLibrary.valueTree || ! child.hasType (SongEntry::SongEntryId))
        return;
    removeLibraryTile (child);
}

void SongLibraryTileList::valueTreeChildOrderChanged (juce::ValueTree& parent, int, int)
{
    if (parent == songLibrary.valueTree)
        rebuildTileList();
}
