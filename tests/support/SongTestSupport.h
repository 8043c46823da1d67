#pragma once

#include "content/library/MediaLocations.h"
#include "content/library/SongEntry.h"
#include "content/library/SongLibrary.h"
#include "foundation/Pathfinder.h"
#include "foundation/UiProperties.h"
#include "support/DeviceContentTrees.h"
#include "support/DialogTestSupport.h"
#include "support/MessageLoopWait.h"
#include "ui/framework/MessageDialog.h"
#include "ui/framework/OkCancelDialogWithContext.h"
#include "ui/framework/ProgressDialog.h"
#include "ui/framework/ViewFactoryOf.h"
#include "ui/library/DeleteDialog.h"
#include "ui/library/DeviceSongsView.h"
#include "ui/library/NewSongDialog.h"
#include "ui/library/OverwriteSongDialog.h"
#include "ui/library/ShareDialog.h"
#include "ui/library/SongLibraryTileListActionsDialog.h"
#include "ui/library/SongLibraryView.h"

#include <gtest/gtest.h>

/** Test support of the song screens: songs in a device's library, their
    files and locations, and a view controller with the song views and the
    framework dialogs they open registered under their names. */
namespace SongTestSupport
{
using Uuid = juce::Uuid;

template <typename View>
inline void registerView (ViewController& controller, const juce::String& name)
{
    controller.registerView (name, viewFactoryOf<View>());
}

/** Sizes the controller like the main window, steps its frames by hand and
    registers the song views and the framework dialogs they open. */
inline void prepareController (ViewController& controller, const juce::ValueTree& persistent,
                               const juce::ValueTree& runtime)
{
    DialogTestSupport::prepare (controller);
    controller.persistentDeviceTree = persistent;
    controller.runtimeDeviceTree = runtime;
    registerView<SongLibraryView> (controller, SongLibraryView::BrenvikViewName);
    registerView<DeviceSongsView> (controller, DeviceSongsView::BrenvikViewName);
    registerView<SongLibraryTileListActionsDialog> (controller, SongLibraryTileListActionsDialog::BrenvikViewName);
    registerView<NewSongDialog> (controller, NewSongDialog::BrenvikViewName);
    registerView<OverwriteSongDialog> (controller, OverwriteSongDialog::BrenvikViewName);
    registerView<ShareDialog> (controller, ShareDialog::BrenvikViewName);
    registerView<DeleteDialog> (controller, DeleteDialog::BrenvikViewName);
    registerView<MessageDialog> (controller, MessageDialog::BrenvikViewName);
    registerView<OkCancelDialogWithContext> (controller, OkCancelDialogWithContext::BrenvikViewName);
    registerView<ProgressDialog> (controller, ProgressDialog::BrenvikViewName);
    registerView<DialogTestSupport::TestDialog> (controller, "27MetadataViewerDialogContent");
}

/** The user's songs folder (made when missing). */
inline juce::File songsFolder()
{
    return Pathfinder (Pathfinder::userDocuments, "Common").getSongPath (true);
}

/** A song tree with a fresh UUID and the given name and flags. */
inline juce::ValueTree makeSong (const juce::String& name, bool readOnly = false, bool factory = false,
                                 const juce::StringArray& tags = {})
{
    SongEntry song;
    song.setValue (name, MediaEntry::nameId, false);
    song.setValue (juce::Uuid().toString(), MediaEntry::uuidId, false);
    song.setValue (readOnly, MediaEntry::readOnlyId, false);
    song.setValue (factory, MediaEntry::factoryId, false);
    song.setTagList (tags);
    return song.valueTree;
}

inline juce::Uuid uuidOf (const juce::ValueTree& song)
{
    return juce::Uuid (song.getProperty (MediaEntry::uuidId).toString());
}

/** The file name a song is saved under. */
inline juce::String fileNameOf (const juce::ValueTree& song)
{
    return song.getProperty (MediaEntry::nameId).toString().removeCharacters (" /.") + "_" + uuidOf (song).toString() +
           SongEntry::fileExtension;
}

/** Adds the song to the library; with a local file it is saved into the
    songs folder and indexed; with onDevice the index knows a copy on the
    instrument of that serial number. */
inline juce::ValueTree addSong (juce::ValueTree library, MediaLocations& locations, const juce::String& serial,
                                juce::ValueTree song, bool local, bool onDevice)
{
    const auto uuid = uuidOf (song);
    const auto fileName = fileNameOf (song);
    if (local)
    {
        const auto file = songsFolder().getChildFile (fileName);
        SongEntry entry (song);
        entry.setFile (file);
        EXPECT_TRUE (entry.saveToDisk (file).wasOk());
        locations.addOrUpdateEntry (uuid, juce::URL (file), 7);
    }
    if (onDevice)
    {
        const juce::URL url (MediaLocations::getDevicePrefix (serial) + "Songs/" + fileName);
        locations.addOrUpdateEntry (uuid, url, 7);
        if (! local)
            song.setProperty (MediaEntry::urlId, url.toString (false), nullptr);
    }
    library.appendChild (song, nullptr);
    return song;
}

/** A device's trees with a library of songs, the song location index and a
    controller of the main window's size that steps its frames by hand. */
struct SongScreens
{
    explicit SongScreens (bool connected = true) : device (connected)
    {
        persistentRoot.appendChild (persistent, nullptr);
        locations.wrapOrCreate (persistent);
        ui.wrapOrCreate (device.runtime);
        device.comm.setHardwareSerialNumber (serial, false);
        prepareController (controller, persistent, device.runtime);
    }

    juce::ValueTree addSong (juce::ValueTree song, bool local, bool onDevice)
    {
        return SongTestSupport::addSong (device.songs.valueTree, locations, serial, song, local, onDevice);
    }

    /** Opens the named view about the song as a list row does. */
    void open (const juce::String& viewName, const juce::ValueTree& song, bool asDialog = true)
    {
        BrenvikViewProperties properties (
            viewName, asDialog ? TransitionProperty::easeBottom : TransitionProperty::easeLeft, asDialog);
        properties.setValue (uuidOf (song).toString(), BrenvikViewProperties::uuidId, false);
        properties.setValue ("SongEntry", BrenvikViewProperties::referenceTypeId, false);
        controller.navigateTo (properties.valueTree);
        settle();
    }

    void settle()
    {
        DialogTestSupport::settle (controller);
        MessageLoopWait::runPostedMessages (5000);
        DialogTestSupport::settle (controller);
    }

    template <typename Content>
    Content* topContent() const
    {
        auto* dialog = dynamic_cast<BrenvikDialog*> (controller.getTopView());
        return dialog != nullptr ? dynamic_cast<Content*> (dialog->getDialogContent()) : nullptr;
    }

    juce::StringArray stack() const { return DialogTestSupport::stackNames (controller); }

    const juce::String serial { "SIM0000001" };
    juce::ValueTree persistentRoot { "PersistentRoot" };
    juce::ValueTree persistent { "PavonaType" };
    DeviceContentTrees::Device device;
    MediaLocations locations { MediaLocations::SongLocationsId };
    UiProperties ui;
    ViewController controller;
};
} // namespace SongTestSupport
