// The song screens against the simulated instrument over the pseudo-terminal:
// the sheet's actions write the library and the state tree, and the real
// second-generation layer carries them to the instrument's file system.
#include "content/library/DirectoryCounters.h"
#include "foundation/MessageThreadPoster.h"
#include "support/LibraryTestSupport.h"
#include "support/PavonaCommFixture.h"
#include "support/SongTestSupport.h"
#include "ui/library/DeleteDialogContent.h"
#include "ui/library/SongLibraryTile.h"
#include "ui/library/SongLibraryTileListActionsDialogContent.h"

#include <thread>

using namespace SongTestSupport;
using LibraryTestSupport::click;

namespace
{
// Joins the connected instrument fixture to the song screens: one set of trees feeds both the
// communication layer and the views. Tests put songs in with song(), show them with showSongs(),
// open a row's sheet with openActions(), and call linkIdle() before they look at the instrument's
// side.
struct SongsOnInstrument : public PavonaCommFixture
{
    void SetUp() override
    {
        PavonaCommFixture::SetUp();
        // A fatal assertion leaves just the function it stands in, so a failed base set-up would
        // otherwise run on into this one.
        if (HasFatalFailure())
            return;
        // The library trees have to exist in the runtime tree before the wrappers below can attach
        // to them.
        DeviceContentTrees::addLibraries (trees.runtime);
        songs.wrap (trees.runtime);
        ui.wrapOrCreate (trees.runtime);
        locations.wrapOrCreate (trees.persistent);
        counters.wrapOrCreate (trees.persistent);
        startAndConnect();
        if (HasFatalFailure())
            return;
        // Known once the instrument is connected. The directory counter and the location entries
        // are filed under this number, so songs must not be added earlier.
        serial = comms.getHardwareSerialNumber();
        counters.addOrSetDeviceDirCounter (serial, DirectoryCounters::songDirId, 3);
        prepareController (controller, trees.persistent, trees.runtime);
    }

    /** A song in the library, on this computer and, with its file, on the instrument. */
    juce::ValueTree song (const juce::String& name, bool onInstrument)
    {
        // The last flag records the song as present on the instrument; the file added below makes
        // that true in the simulated file system. Both are needed, since a record without a file
        // would leave delete nothing to remove there. The three bytes are filler, and no test
        // reads them back.
        auto tree = addSong (songs.valueTree, locations, serial, makeSong (name), true, onInstrument);
        if (onInstrument)
            files.addFile ("/Songs", fileNameOf (tree).toStdString(), { 1, 2, 3 });
        return tree;
    }

    // Makes the song library the home view and returns it, or null if some other view is on top.
    SongLibraryView* showSongs()
    {
        controller.navigateHome (SongLibraryView::BrenvikViewName);
        settleViews();
        return dynamic_cast<SongLibraryView*> (controller.getTopView());
    }

    /** Opens the actions sheet of the shown row, as its "more" button does. */
    SongLibraryTileListActionsDialogContent* openActions (SongLibraryView& view, int row)
    {
        // Rows count from 0, but songs start at row 1: with one song left the list shows two
        // entries. Passing 1 therefore opens the first song's sheet.
        auto* tile = view.libraryTileList.getTileForShownEntry (row);
        if (tile == nullptr)
            return nullptr;
        click (tile->moreButton);
        settleViews();
        auto* dialog = dynamic_cast<BrenvikDialog*> (controller.getTopView());
        return dialog != nullptr ? dynamic_cast<SongLibraryTileListActionsDialogContent*> (dialog->getDialogContent())
                                 : nullptr;
    }

    // Messages run between the two passes can start another view change, which the second settle
    // then finishes.
    void settleViews()
    {
        DialogTestSupport::settle (controller);
        MessageLoopWait::runPostedMessages (5000);
        DialogTestSupport::settle (controller);
    }

    // Waits until nothing is queued or being sent, then runs the messages that the transfer
    // posted. Both conditions count, because the queue can be empty while its last item is still
    // on the way. Returns false if either wait gives up.
    bool linkIdle()
    {
        return MessageLoopWait::until ([&] { return comm->getSendQueueSize() == 0 && ! comm->isSendBusy(); }, 20000) &&
               MessageLoopWait::runPostedMessages (20000);
    }

    SongLibrary songs;
    UiProperties ui;
    MediaLocations locations { MediaLocations::SongLocationsId };
    DirectoryCounters counters;
    juce::String serial;
    // Declared last and so destroyed first, while the wrappers above and the base fixture's trees
    // still exist.
    ViewController controller;
};
} // namespace

TEST_F (SongsOnInstrument, PlayLoadsTheSongIntoTheInstrumentsSongSlotAndClosesTheSheet)
{
    const auto tune = song ("Tune", true);
    auto* view = showSongs();
    ASSERT_NE (view, nullptr);
    auto* sheet = openActions (*view, 1);
    ASSERT_NE (sheet, nullptr);
    ASSERT_TRUE (sheet->playButton.isVisible());

    click (sheet->playButton);
    settleViews();
    EXPECT_EQ (DialogTestSupport::stackNames (controller), juce::StringArray ("SONGS"));
    // Closing the sheet does not mean the commands have left, so the link must be idle before the
    // recorded commands are read.
    ASSERT_TRUE (linkIdle());

    // The flags gather over the whole command list, so other commands in between do no harm. The
    // test requires one command that assigns this song's file to slot 0 and one that selects slot
    // 0, and does not check their order.
    bool assigned = false, selected = false;
    for (const auto& command : files.getSlotCommands())
    {
        assigned |= command.parameter == PavonaComm::assignSongSlotParameter &&
                    command.fileName == fileNameOf (tune).toStdString() && command.slot == 0;
        selected |= command.parameter == PavonaComm::selectSongSlotParameter && command.slot == 0;
    }
    EXPECT_TRUE (assigned);
    EXPECT_TRUE (selected);
    EXPECT_EQ (state().valueTree[LumoDeviceProperties::SongNamePropertyId].toString(), "Tune");
}

TEST_F (SongsOnInstrument, DuplicateWritesACopyUnderTheNextFreeNameAndANewUuid)
{
    const auto tune = song ("Tune", false);
    // Takes the first candidate name, so the copy of "Tune" has to move on to "Tune (2)".
    song ("Tune (1)", false);
    auto* view = showSongs();
    ASSERT_NE (view, nullptr);
    auto* sheet = openActions (*view, 1);
    ASSERT_NE (sheet, nullptr);
    // Listed before the click, so that removing these files from the later listing leaves the copy
    // alone, whatever its file name.
    const auto before = songsFolder().findChildFiles (juce::File::findFiles, false, "*" + SongEntry::fileExtension);

    click (sheet->duplicateButton);
    settleViews();
    EXPECT_EQ (DialogTestSupport::stackNames (controller), juce::StringArray ("SONGS"));

    auto after = songsFolder().findChildFiles (juce::File::findFiles, false, "*" + SongEntry::fileExtension);
    ASSERT_EQ (after.size(), before.size() + 1);
    for (const auto& file : before)
        after.removeFirstMatchingValue (file);
    ASSERT_EQ (after.size(), 1);
    SongEntry copy;
    ASSERT_TRUE (copy.loadFromDisk (after[0]).wasOk());
    EXPECT_EQ (copy.valueTree[MediaEntry::nameId].toString(), "Tune (2)");
    EXPECT_NE (uuidOf (copy.valueTree), uuidOf (tune));
    EXPECT_FALSE (uuidOf (copy.valueTree).isNull());
    EXPECT_TRUE (after[0].getFileName().contains (uuidOf (copy.valueTree).toString()));
}

TEST_F (SongsOnInstrument, DeleteRemovesTheSongHereAndOnTheInstrument)
{
    const auto doomed = song ("Doomed", true);
    song ("Kept", true);
    // Looked up now because deleting the song also removes its location entry, and the path could
    // not be found from the uuid afterwards.
    const auto localFile = locations.getLocalFile (uuidOf (doomed));
    ASSERT_TRUE (localFile.existsAsFile());
    auto* view = showSongs();
    ASSERT_NE (view, nullptr);
    auto* sheet = openActions (*view, 1);
    ASSERT_NE (sheet, nullptr);
    ASSERT_TRUE (sheet->deleteButton.isEnabled());

    click (sheet->deleteButton);
    settleViews();
    auto* dialog = dynamic_cast<BrenvikDialog*> (controller.getTopView());
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (DialogTestSupport::stackNames (controller),
               juce::StringArray ({ "SONGS", "Song List Actions", "Delete Dialog" }));
    auto* question = dynamic_cast<DeleteDialogContent*> (dialog->getDialogContent());
    ASSERT_NE (question, nullptr);
    click (question->getOkButton());
    settleViews();
    ASSERT_TRUE (linkIdle());

    // Confirming closes the question and the sheet under it, back to the list.
    EXPECT_EQ (DialogTestSupport::stackNames (controller), juce::StringArray ("SONGS"));
    EXPECT_FALSE (localFile.exists());
    EXPECT_FALSE (files.getFile ("/Songs", fileNameOf (doomed).toStdString()).has_value());
    // The surviving song is now child 0 of the library. Its file name is put together by hand as
    // name, underscore, uuid and extension, which also pins down the naming on the instrument.
    EXPECT_TRUE (files
                     .getFile ("/Songs", "Kept_" + uuidOf (songs.valueTree.getChild (0)).toString().toStdString() +
                                             SongEntry::fileExtension.toStdString())
                     .has_value());
    EXPECT_FALSE (locations.getEntry (uuidOf (doomed)).isValid());
    EXPECT_EQ (songs.valueTree.getNumChildren(), 1);
    // The leading row that is not a song, plus "Kept".
    ASSERT_EQ (view->libraryTileList.getNumShownEntries(), 2);
    EXPECT_EQ (view->libraryTileList.getTileForShownEntry (1)->nameLabel.getText(), "Kept");
    EXPECT_EQ (criticalErrors.load(), 0);
}

TEST_F (SongsOnInstrument, TheInstrumentsSongRenamedFromAWorkerMovesTheHighlight)
{
    song ("First", true);
    song ("Second", true);
    // A separate song tree that shares just its name with the library's "First". Changing the name
    // alone moves the highlight, so the match goes by name.
    auto editBuffer = makeSong ("First");
    trees.runtime.appendChild (editBuffer, nullptr);
    auto* view = showSongs();
    ASSERT_NE (view, nullptr);
    // Joins the names of all selected songs, so a highlight left behind would read "First, Second"
    // and fail the comparison.
    auto highlighted = [view]
    {
        juce::StringArray names;
        for (int i = 1; i < view->libraryTileList.getNumShownEntries(); ++i)
            if (auto* tile = view->libraryTileList.getTileForShownEntry (i); tile != nullptr && tile->isSelected())
                names.add (tile->nameLabel.getText());
        return names.joinIntoString (", ");
    };
    EXPECT_EQ (highlighted(), "First");

    // A worker hands its write to the message thread through the poster.
    MessageThreadPoster poster;
    // The lambda's copy of the tree refers to the same data as the original, so the change is seen
    // by the view. It is mutable because setting a property is not a const call.
    std::thread worker (
        [&]
        { poster.post ([editBuffer]() mutable { editBuffer.setProperty (MediaEntry::nameId, "Second", nullptr); }); });
    // After the join the write is merely posted. It runs when the wait below turns the message
    // loop, so the highlight cannot be checked at once.
    worker.join();
    ASSERT_TRUE (MessageLoopWait::until ([&] { return highlighted() == "Second"; }, 10000));
}
