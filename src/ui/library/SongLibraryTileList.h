#pragma once

#include "content/library/SongLibrary.h"
#include "foundation/MessageThreadPoster.h"
#include "ui/library/LibraryTileListRows.h"

/** The rows of the song library screen: the "New Song" row first, then one
    row per song that passes the filter, in library order. Songs are found
    by their tags only; the pills filter by who made a song and where it is.
    Songs added to or removed from the library add or remove their row; a
    new order of the library rebuilds the list. */
class SongLibraryTileList : public LibraryTileListRows, public juce::ValueTree::Listener
{
public:
    SongLibraryTileList (const juce::ValueTree& persistentDeviceTree, const juce::ValueTree& runtimeDeviceTree,
                         TreeCallback onTileClicked, TreeCallback onActionsClicked, TreeCallback newSongCallback);
    ~SongLibraryTileList() override;

    /** Places the rows once the list is shown somewhere: a list built
        before its viewport holds it would otherwise make a row for every
        song of the library. */
    void updateTileLayout() override;

    void createNewTile() override;
    KeyedMatch getKeyedMatch() const override { return KeyedMatch::tags; }
    void forEachEntry (const EntryFunction& function) override;
    bool entryMatchesSearch (const juce::ValueTree& entry, const juce::String& word) override;
    bool entryMatchesFilter (const juce::ValueTree& entry, const juce::String& token) override;
    std::unique_ptr<LibraryTileBase> createLibraryEntryComponent (const juce::ValueTree& entry,
                                                                  const juce::ValueTree& persistentDeviceTree,
                                                                  const juce::ValueTree& runtimeDeviceTree) override;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int oldIndex, int newIndex) override;

    SongLibrary songLibrary;
    TreeCallback newSongCallback;

private:
    MessageThreadPoster poster; // last: updates still queued are dropped first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SongLibraryTileList)
};
