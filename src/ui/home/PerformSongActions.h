#pragma once

#include "content/editbuffer/SongEditBufferInterface.h"
#include "content/library/SongLibrary.h"
#include "content/library/SongLibraryInterface.h"
#include "device/state/LumoDeviceProperties.h"
#include "foundation/MessageThreadPoster.h"

#include <juce_gui_basics/juce_gui_basics.h>

class BrenvikView;

/** The song actions of the play page, about the instrument's current song
    (the edit buffer): its tempo, key, details and share dialogs, and saving
    it into the library after pulling it from the instrument, asking first
    when that would overwrite a library song of the same name. Also keeps the
    share button enabled only while the instrument's song is unchanged and in
    the library. */
class PerformSongActions
{
public:
    static const juce::String tempoViewName;          // "Edit Tempo"
    static const juce::String keyViewName;            // "Edit Key"
    static const juce::String shareViewName;          // "Share Song"
    static const juce::String metadataViewerViewName; // "27MetadataViewerDialogContent"
    static const juce::String metadataEditorViewName; // "27MetadataEditorDialogContent"
    static const juce::String overwriteViewName;      // "Overwrite Song Dialog"
    static const juce::String progressViewName;       // "Progress Dialog"

    /** The page whose view controller the dialogs open in, and its share button. */
    PerformSongActions (BrenvikView& page, juce::Button& shareButton);
    ~PerformSongActions();

    void init (const juce::ValueTree& persistentDeviceTree, const juce::ValueTree& runtimeDeviceTree);

    /** Sets the click functions of the settings row's song buttons. */
    void wireButtons (juce::Button& tempo, juce::Button& key, juce::Button& details, juce::Button& share,
                      juce::Button& save);

    /** Opens the named dialog about the current song. */
    void navigateToSongView (const juce::String& viewName);
    /** The details dialog: the viewer for read-only and factory songs. */
    void openSongDetails();
    /** Pulls the current song from the instrument and saves it into the
        library, asking first when a library song of the same name would be
        overwritten. */
    void saveSong();
    void updateShareEnabled();

    /** Whether a song can be shared: unchanged, named, and in the library. */
    static bool isShareEnabled (bool editBufferModified, const juce::String& songName, const juce::ValueTree& songList);
    /** The UUID a song dialog is opened with: the song's own, else the
        library song of the same name's, else a new random one. */
    static juce::Uuid songViewUuid (const juce::ValueTree& song, const juce::ValueTree& songList);
    /** The view properties of a song dialog; the tempo, key and share
        dialogs get the song by reference as well. */
    static juce::ValueTree makeSongViewProperties (const juce::String& viewName, const juce::ValueTree& song,
                                                   const juce::ValueTree& songList);

    juce::ValueTree getEditBufferSong() const;
    SongLibraryInterface& getLibraryInterface() { return libraryInterface; }

private:
    void askToOverwrite (const juce::String& songName, SongLibraryInterface::Callback overwrite,
                         SongLibraryInterface::Callback cancel);

    BrenvikView& page;
    juce::Button& shareButton;
    juce::ValueTree runtimeTree;
    SongEditBufferInterface editBuffer;
    SongLibraryInterface libraryInterface;
    SongLibrary songLibrary;
    LumoDeviceProperties deviceProperties { LumoDeviceProperties::LumoDevicePropertiesId };
    MessageThreadPoster poster; // last: work still queued is dropped first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PerformSongActions)
};
