#pragma once

#include "content/library/SongEntry.h"
#include "foundation/MessageThreadPoster.h"
#include "ui/library/LibraryTileRow.h"

/** One song row of the song library: the song's cover (opens its details),
    its name and the "more" button (opens its actions). The row is
    highlighted while the instrument's song (the edit-buffer song) has the
    same name. */
class SongLibraryTile : public LibraryTileRow, public juce::ValueTree::Listener
{
public:
    static constexpr float fontHeight = 22.0f;

    SongLibraryTile (const juce::ValueTree& songTree, const juce::ValueTree& persistentDeviceTree,
                     const juce::ValueTree& runtimeDeviceTree, TreeCallback onCoverClicked, TreeCallback onMoreClicked);
    ~SongLibraryTile() override;

    juce::ValueTree getLibraryEntryVT() override { return song.valueTree; }

    /** Shows that song instead. */
    bool rebindTo (const juce::ValueTree& songTree) override;

    /** May be called on any thread: the work is moved to the message thread. */
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    /** Whether the row's song and the edit-buffer song have the very same name. */
    static bool namesMatch (const juce::ValueTree& song, const juce::ValueTree& editBufferSong);

    SongEntry song;
    SongEntry editBufferSong;

private:
    void bind (const juce::ValueTree& songTree);
    void setCoverImages();
    void updateSelected();
    void propertyChanged (const juce::ValueTree& tree, const juce::Identifier& property);

    MessageThreadPoster poster; // last: updates still queued are dropped first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SongLibraryTile)
};
