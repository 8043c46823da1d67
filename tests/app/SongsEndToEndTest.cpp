// The SONGS road of the running application: from the play page's settings
// row to the song library with the instrument's own song (played on the
// instrument from its sheet), the new-song question, a duplicate, Share
// Song's audio and MIDI exports (through the save dialog, read back by sox
// and mido), a delete, and back home.
#include "AppEndToEnd.h"
#include "content/library/SongEntry.h"
#include "device/state/LumoLoopData.h"
#include "support/DeviceContentTrees.h"
#include "support/MidiLooperTestSupport.h"
#include "support/SimulatedBulkEndpoint.h"
#include "support/SimulatedFileSystem.h"
#include "support/SongTestSupport.h"
#include "ui/framework/BrenvikOkCancelDialogContent.h"
#include "ui/framework/MessageDialog.h"
#include "ui/home/PerformView.h"
#include "ui/library/DeleteDialog.h"
#include "ui/library/LibraryTileListRows.h"
#include "ui/library/NewLibraryTile.h"
#include "ui/library/NewSongDialog.h"
#include "ui/library/ShareDialog.h"
#include "ui/library/ShareDialogContent.h"
#include "ui/library/ShareSongRules.h"
#include "ui/library/SongLibraryTile.h"
#include "ui/library/SongLibraryTileListActionsDialog.h"
#include "ui/library/SongLibraryTileListActionsDialogContent.h"
#include "ui/library/SongLibraryView.h"

#include "support/ToolOutput.h"

#include <gtest/gtest.h>

namespace
{
// The name the song list logs its place under.
const juce::String songList ("song list");

// Sorts before the factory songs, so it is the first song row.
const juce::String songName ("A Loop");

/** A song of two bars at 120 BPM whose Lead and Drums parts play a note. */
juce::ValueTree loopSong()
{
    SongEntry song;
    song.setValue (songName, MediaEntry::nameId, false);
    song.setValue (juce::Uuid().toString(), MediaEntry::uuidId, false);
    song.valueTree.setProperty (SongEntry::tempoId, 120.0, nullptr);
    LooperTest::Bytes lead, drums;
    LooperTest::note (lead, 0, 0, 60, 100, 64, 480);
    LooperTest::note (drums, 0, 960, 36, 120, 0, 100);
    for (auto [part, events] : { std::pair<const char*, LooperTest::Bytes*> { "Lead", &lead }, { "Drums", &drums } })
        for (auto mode : song.valueTree)
            if (mode.getProperty (MediaEntry::nameId).toString() == part)
            {
                auto loop = mode.getOrCreateChildWithName (LumoLoopData::LoopDataId, nullptr);
                loop.setProperty (LumoLoopData::WriteIndexPropertyId, (int) events->size(), nullptr);
                loop.setProperty (LumoLoopData::NBarsPropertyId, 2, nullptr);
                loop.setProperty (LumoLoopData::EventDataPropertyId,
                                  juce::Base64::toBase64 (events->data(), events->size()), nullptr);
            }
    return song.valueTree;
}

juce::String runTool (const juce::StringArray& arguments)
{
    return ToolOutput::of (arguments);
}

/** A device's trees with a library of songs, the last one only on the
    instrument: the views built on them are laid out as the application lays
    out its own. */
struct LayoutTrees
{
    LayoutTrees()
    {
        locations.wrapOrCreate (persistent);
        device.comm.setHardwareSerialNumber (serial, false);
        for (const auto* name : { "A", "B", "C", "D" })
            device.songs.valueTree.appendChild (SongTestSupport::makeSong (name), nullptr);
        onInstrument = SongTestSupport::addSong (device.songs.valueTree, locations, serial,
                                                 SongTestSupport::makeSong ("Z"), false, true);
    }

    template <typename View>
    std::function<std::unique_ptr<View>()> maker (const juce::ValueTree& viewProperties) const
    {
        return [this, viewProperties] { return std::make_unique<View> (viewProperties, persistent, device.runtime); };
    }

    const juce::String serial { "PV20000001" };
    DeviceContentTrees::Device device { true };
    juce::ValueTree persistent { "PavonaType" };
    MediaLocations locations { MediaLocations::SongLocationsId };
    juce::ValueTree onInstrument;
};

juce::ValueTree sheetProperties (const juce::String& viewName, const juce::ValueTree& song = {})
{
    BrenvikViewProperties properties (viewName, TransitionProperty::easeBottom, true);
    if (song.isValid())
        properties.setValue (song[MediaEntry::uuidId].toString(), BrenvikViewProperties::uuidId, false);
    return properties.valueTree;
}

template <typename Content, typename Dialog>
Content& contentOf (Dialog& dialog)
{
    return *dynamic_cast<Content*> (dialog.getDialogContent());
}

struct SongsEndToEnd : AppEndToEnd
{
    juce::File songsFolder() const { return lumoFolder.getSiblingFile ("Common").getChildFile ("Songs"); }

    juce::Array<juce::File> songFiles() const
    {
        return songsFolder().findChildFiles (juce::File::findFiles, false, "*" + SongEntry::fileExtension);
    }

    /** Clicks the part of the view or dialog that the application shows now. */
    template <typename View>
    void clickOn (const juce::ValueTree& viewProperties, const std::function<juce::Component&(View&)>& part)
    {
        ASSERT_TRUE (window->clickOnPart<View> (layout.maker<View> (viewProperties), part));
    }

    /** Clicks the part of the view or dialog once and waits until the
        application logs the text once more. */
    template <typename View>
    bool clickOnAndWaitFor (const juce::ValueTree& viewProperties, const std::function<juce::Component&(View&)>& part,
                            const juce::String& text)
    {
        return stepAndWaitFor ([&] { return window->clickOnPart<View> (layout.maker<View> (viewProperties), part); },
                               text);
    }

    bool clickOnSheetRowAndWaitFor (juce::Button& (*row) (SongLibraryTileListActionsDialogContent&),
                                    const juce::String& text)
    {
        return clickOnAndWaitFor<SongLibraryTileListActionsDialog> (
            sheetProperties (SongLibraryTileListActionsDialog::BrenvikViewName),
            [row] (SongLibraryTileListActionsDialog& d) -> juce::Component&
            { return row (contentOf<SongLibraryTileListActionsDialogContent> (d)); },
            text);
    }

    /** Opens the actions sheet of the song row at index (0 is "New Song"). */
    void openSheet (int row, const juce::String& pictureName = {})
    {
        ASSERT_TRUE (clickOnAndWaitFor<SongLibraryView> (
            BrenvikViewProperties (SongLibraryView::BrenvikViewName).valueTree,
            [row] (SongLibraryView& v) -> juce::Component&
            { return v.libraryTileList.getTileForShownEntry (row)->moreButton; },
            "shown Song List Actions"))
            << logAndOutput();
        if (pictureName.isNotEmpty())
            window->grab (pictureName);
    }

    /** From the sheet shown: Share Song in the given format and loop count,
        then the save dialog's Return; returns the exported file. */
    juce::File share (bool midi, int extraLoops, const juce::String& picture)
    {
        EXPECT_TRUE (clickOnSheetRowAndWaitFor ([] (SongLibraryTileListActionsDialogContent& s) -> juce::Button&
                                                { return s.shareButton; },
                                                "shown Share Song"))
            << logAndOutput();
        const auto shareView = sheetProperties (ShareDialog::BrenvikViewName);
        if (midi)
            clickOn<ShareDialog> (shareView,
                                  [] (ShareDialog& d) -> juce::Component&
                                  { return contentOf<ShareDialogContent> (d).midiButton; });
        // Each click adds one more pass.
        for (int i = 0; i < extraLoops; ++i)
            clickOn<ShareDialog> (shareView,
                                  [] (ShareDialog& d) -> juce::Component&
                                  { return contentOf<ShareDialogContent> (d).plusButton; });
        window->grab (picture);

        const auto file =
            lumoFolder.getParentDirectory().getParentDirectory().getChildFile (songName + (midi ? ".mid" : ".wav"));
        // The export's progress dialog comes with the save dialog.
        const auto beforeExport = progressDialogMark();
        clickOn<ShareDialog> (shareView,
                              [] (ShareDialog& d) -> juce::Component&
                              { return contentOf<ShareDialogContent> (d).shareButton; });
        // The save dialog proposes the song's name in the user's documents
        // folder, outside the library; its Return key saves there. The export's progress dialog and Share
        // Song leave together, back to the sheet.
        AppWindow chooser (home, app->pid, "app-songs", "Export Song");
        EXPECT_TRUE (chooser.find (30000, AppWindow::chooserWidth)) << logAndOutput();
        EXPECT_TRUE (chooser.pressKey ("Return"));
        EXPECT_TRUE (waitForProgressDialogs (beforeExport, 1)) << logAndOutput();
        EXPECT_TRUE (waitForLog ("Successfully exported " + file.getFullPathName())) << logAndOutput();
        return file;
    }

    /** Clicks the open settings row's "Songs" button and waits until the
        song library has slid in over home. */
    bool openSongsFromSettingsRow()
    {
        return clickOnAndWaitFor<PerformView> (
            BrenvikViewProperties (PerformView::BrenvikViewName).valueTree,
            [] (PerformView& v) -> juce::Component&
            {
                v.getShowSettingsRowButton().setToggleState (true, juce::dontSendNotification);
                v.resized();
                return v.getSettingsRow().songsButton;
            },
            "shown SONGS");
    }

    /** Writes a song of that name into the songs folder. */
    bool writeSong (const juce::String& name)
    {
        SongEntry song (SongTestSupport::makeSong (name));
        const auto file =
            songsFolder().getChildFile (name.removeCharacters (" ") + "_" +
                                        song.valueTree[MediaEntry::uuidId].toString() + SongEntry::fileExtension);
        song.setFile (file);
        return song.saveToDisk (file).wasOk();
    }

    /** Clicks the more button of the song row at index with the app's list
        scrolled down by scrolledBy, and waits for the sheet. */
    void openScrolledSheet (int row, int scrolledBy)
    {
        auto view =
            layout.maker<SongLibraryView> (BrenvikViewProperties (SongLibraryView::BrenvikViewName).valueTree)();
        view->setSize (window->bounds.getWidth(), window->bounds.getHeight());
        // This process's library is smaller than the app's and may not
        // scroll: the row's place unscrolled, moved up by the app's scroll.
        const auto& more = view->libraryTileList.getTileForShownEntry (row)->moreButton;
        const auto where = view->getLocalPoint (&more, more.getLocalBounds().getCentre()).translated (0, -scrolledBy);
        ASSERT_TRUE (clickAndWaitFor (where, "shown Song List Actions")) << logAndOutput();
    }

    LayoutTrees layout;
};
} // namespace

TEST_F (SongsEndToEnd, TheSongsScreenAsksAboutANewSongDuplicatesSharesAsAudioAndMidiAndDeletes)
{
    ASSERT_TRUE (songsFolder().createDirectory());
    SongEntry song (loopSong());
    const auto songFile = songsFolder().getChildFile ("ALoop_" + song.valueTree[MediaEntry::uuidId].toString() +
                                                      SongEntry::fileExtension);
    song.setFile (songFile);
    ASSERT_TRUE (song.saveToDisk (songFile).wasOk());

    // The instrument holds a song of its own.
    SimulatedBulkEndpoint bulk { instrument, 1024 };
    SimulatedFileSystem files { instrument, bulk };
    const std::string instrumentSong =
        "ZedSong_00000000000000000000000000000007" + SongEntry::fileExtension.toStdString();
    files.addFolder ("/Songs");
    files.addFile ("/Songs", instrumentSong, { 1, 2, 3 });
    files.setCounter (SimulatedFileSystem::songCounterParameter, 11);

    startAtHome ("app-songs");
    if (HasFatalFailure())
        return;
    auto& w = *window;
    // The instrument's song is listed into the library while the progress
    // dialog is up; the walk starts once it has gone.
    ASSERT_TRUE (waitUntilSynchronised()) << logAndOutput();

    // The instrument's name opens the settings row; its "Songs" button
    // slides the song library in over home.
    ASSERT_TRUE (openSettingsRow()) << logAndOutput();
    w.grab ("play-settings-row-songs");
    ASSERT_TRUE (openSongsFromSettingsRow()) << logAndOutput();
    w.grab ("songs-screen");
    const auto filesAtStart = songFiles();

    // The instrument's own song is the last row; its sheet offers Play,
    // which loads it on the instrument.
    openSheet (4, "instrument-song-sheet");
    if (HasFatalFailure())
        return;
    ASSERT_TRUE (clickOnAndWaitFor<SongLibraryTileListActionsDialog> (
        sheetProperties (SongLibraryTileListActionsDialog::BrenvikViewName, layout.onInstrument),
        [] (SongLibraryTileListActionsDialog& d) -> juce::Component&
        { return contentOf<SongLibraryTileListActionsDialogContent> (d).playButton; },
        "gone back from Song List Actions"))
        << logAndOutput();
    EXPECT_TRUE (MessageLoopWait::until (
        [&]
        {
            for (const auto& command : files.getSlotCommands())
                if (command.fileName == instrumentSong)
                    return true;
            return false;
        },
        30000));

    // "New Song": the question, and SEND TO LUMO says it cannot be done; no
    // song is made.
    ASSERT_TRUE (clickOnAndWaitFor<SongLibraryView> (
        BrenvikViewProperties (SongLibraryView::BrenvikViewName).valueTree,
        [] (SongLibraryView& v) -> juce::Component&
        { return dynamic_cast<NewLibraryTile*> (v.libraryTileList.getTileForShownEntry (0))->plusButton; },
        "shown New Song Dialog"))
        << logAndOutput();
    w.grab ("new-song-question");
    const auto newSongView = sheetProperties (NewSongDialog::BrenvikViewName);
    ASSERT_TRUE (clickOnAndWaitFor<NewSongDialog> (
        newSongView,
        [] (NewSongDialog& d) -> juce::Component& { return contentOf<BrenvikOkCancelDialogContent> (d).getOkButton(); },
        "shown MessageDialog"))
        << logAndOutput();
    w.grab ("new-song-unsupported");
    ASSERT_TRUE (clickOnAndWaitFor<MessageDialog> (
        sheetProperties (MessageDialog::BrenvikViewName),
        [] (MessageDialog& d) -> juce::Component& { return contentOf<BrenvikOkCancelDialogContent> (d).getOkButton(); },
        "gone back from MessageDialog"))
        << logAndOutput();
    ASSERT_TRUE (clickOnAndWaitFor<NewSongDialog> (
        newSongView,
        [] (NewSongDialog& d) -> juce::Component&
        { return contentOf<BrenvikOkCancelDialogContent> (d).getCancelButton(); },
        "gone back from New Song Dialog"))
        << logAndOutput();
    EXPECT_EQ (songFiles().size(), filesAtStart.size());

    // Duplicate writes a second song file under the next free name.
    const auto rowsBefore = lastListPlace (songList).first;
    ASSERT_GT (rowsBefore, 0) << logAndOutput();
    const auto oneRowMore = songList + " shows " + juce::String (rowsBefore + 1) + " at";
    const auto saidBefore = countInLog (oneRowMore);
    openSheet (1, "song-sheet");
    if (HasFatalFailure())
        return;
    ASSERT_TRUE (clickOnSheetRowAndWaitFor ([] (SongLibraryTileListActionsDialogContent& s) -> juce::Button&
                                            { return s.duplicateButton; },
                                            "gone back from Song List Actions"))
        << logAndOutput();
    juce::File copyFile;
    SongEntry copy;
    // Read once the application has written it whole.
    ASSERT_TRUE (MessageLoopWait::until (
        [&]
        {
            for (const auto& file : songFiles())
                if (! filesAtStart.contains (file))
                    copyFile = file;
            return copyFile.existsAsFile() && copy.loadFromDisk (copyFile).wasOk();
        },
        30000));
    EXPECT_EQ (copy.valueTree[MediaEntry::nameId].toString(), songName + " (1)");
    EXPECT_NE (copy.valueTree[MediaEntry::uuidId].toString(), song.valueTree[MediaEntry::uuidId].toString());
    // The songs folder's watch brings the copy into the list: one row more.
    EXPECT_TRUE (waitForLogCount (oneRowMore, saidBefore + 1)) << logAndOutput();
    w.grab ("songs-screen-with-copy");

    // Share Song as audio, played twice: what sox reads is as long as the
    // "Song Length" the dialog showed.
    openSheet (1);
    if (HasFatalFailure())
        return;
    const auto wav = share (false, 1, "share-song-audio");
    if (HasFatalFailure())
        return;
    ASSERT_TRUE (wav.existsAsFile());
    EXPECT_EQ (runTool ({ "soxi", "-r", wav.getFullPathName() }), "48000");
    EXPECT_EQ (runTool ({ "soxi", "-c", wav.getFullPathName() }), "2");
    const auto shownLength = ShareSongRules::getSongLength (song.valueTree, 2);
    EXPECT_EQ (shownLength, "0:08");
    const double seconds = runTool ({ "soxi", "-D", wav.getFullPathName() }).getDoubleValue();
    // Both passes whole, then the engine's short quiet tail.
    EXPECT_GE (seconds, 7.99);
    EXPECT_LT (seconds, 9.0);

    // Share Song as MIDI: mido finds the parts' tracks and their notes.
    const auto mid = share (true, 0, "share-song-midi");
    if (HasFatalFailure())
        return;
    ASSERT_TRUE (mid.existsAsFile());
    const juce::String script =
        "import mido, sys\n"
        "m = mido.MidiFile(sys.argv[1])\n"
        "notes = sum(1 for t in m.tracks for e in t if e.type == 'note_on' and e.velocity > 0)\n"
        "print(len(m.tracks), notes, round(m.length))\n";
    const auto midiFacts =
        juce::StringArray::fromTokens (runTool ({ "/usr/bin/python3", "-c", script, mid.getFullPathName() }), " ", "");
    ASSERT_EQ (midiFacts.size(), 3) << midiFacts.joinIntoString (" ");
    EXPECT_GE (midiFacts[0].getIntValue(), 2);
    EXPECT_GE (midiFacts[1].getIntValue(), 2);
    EXPECT_EQ (midiFacts[2].getIntValue(), 4);

    // A click above the sheet closes it; the copy's sheet deletes the copy
    // through the delete dialog.
    ASSERT_TRUE (clickAndWaitFor ({ w.bounds.getWidth() / 2, 150 }, "gone back from Song List Actions"))
        << logAndOutput();
    openSheet (2);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE (clickOnSheetRowAndWaitFor ([] (SongLibraryTileListActionsDialogContent& s) -> juce::Button&
                                            { return s.deleteButton; },
                                            "shown Delete Dialog"))
        << logAndOutput();
    w.grab ("delete-dialog");
    SongEntry named;
    named.valueTree.setProperty (MediaEntry::nameId, songName + " (1)", nullptr);
    ASSERT_TRUE (clickOnAndWaitFor<DeleteDialog> (
        DeleteDialog::createKVP (named),
        [] (DeleteDialog& d) -> juce::Component& { return contentOf<BrenvikOkCancelDialogContent> (d).getOkButton(); },
        "gone back from Delete Dialog"))
        << logAndOutput();
    EXPECT_TRUE (MessageLoopWait::until ([&] { return ! copyFile.exists(); }, 30000));
    EXPECT_TRUE (songFile.existsAsFile());

    // The back button returns to the play page.
    ASSERT_TRUE (
        clickAndWaitFor (SongLibraryView::backButtonBoundsFor (w.bounds.getWidth(), w.bounds.getHeight()).getCentre(),
                         "gone back from SONGS"))
        << logAndOutput();
    EXPECT_TRUE (w.waitForPicture (w.tabLit (1), "back-home"));
    app->quit();
}

TEST_F (SongsEndToEnd, TheSongListKeepsWhereItIsScrolledToThroughADuplicateAndADelete)
{
    // Enough songs that the list scrolls, sorted before the factory songs.
    ASSERT_TRUE (songsFolder().createDirectory());
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE (writeSong ("Aa Filler " + juce::String (i).paddedLeft ('0', 2)));

    startAtHome ("app-songs");
    if (HasFatalFailure())
        return;
    auto& w = *window;
    ASSERT_TRUE (openSettingsRow()) << logAndOutput();
    ASSERT_TRUE (openSongsFromSettingsRow()) << logAndOutput();
    ASSERT_TRUE (MessageLoopWait::until ([&] { return lastListPlace (songList).first > 20; }, 30000)) << logAndOutput();

    // One turn of the wheel over the list scrolls it down, less than two rows.
    ASSERT_TRUE (turnWheelOnceOver (songList)) << logAndOutput();
    const auto [rows, scrolled] = lastListPlace (songList);
    ASSERT_GT (scrolled, 0) << logAndOutput();
    ASSERT_LT (scrolled, 2 * LibraryTileListRows::rowHeight) << logAndOutput();
    const auto scrollLines = countInLog (songList + " shows");

    // A duplicate of the third song row adds a row under it, then the
    // copy's delete takes it away: the list stays where it was scrolled to.
    openScrolledSheet (2, scrolled);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE (clickOnSheetRowAndWaitFor ([] (SongLibraryTileListActionsDialogContent& s) -> juce::Button&
                                            { return s.duplicateButton; },
                                            "gone back from Song List Actions"))
        << logAndOutput();
    ASSERT_TRUE (waitForLog (songList + " shows " + juce::String (rows + 1) + " at")) << logAndOutput();
    EXPECT_EQ (lastListPlace (songList).second, scrolled) << logAndOutput();

    openScrolledSheet (3, scrolled);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE (clickOnSheetRowAndWaitFor ([] (SongLibraryTileListActionsDialogContent& s) -> juce::Button&
                                            { return s.deleteButton; },
                                            "shown Delete Dialog"))
        << logAndOutput();
    const auto backToRows = songList + " shows " + juce::String (rows) + " at";
    const int saidBefore = countInLog (backToRows);
    ASSERT_TRUE (clickOnAndWaitFor<DeleteDialog> (
        DeleteDialog::createKVP (SongEntry()),
        [] (DeleteDialog& d) -> juce::Component& { return contentOf<BrenvikOkCancelDialogContent> (d).getOkButton(); },
        "gone back from Delete Dialog"))
        << logAndOutput();
    ASSERT_TRUE (waitForLogCount (backToRows, saidBefore + 1)) << logAndOutput();
    EXPECT_EQ (lastListPlace (songList).second, scrolled) << logAndOutput();
    // Only the two row counts were said since the wheel: the list never moved.
    EXPECT_EQ (countInLog (songList + " shows"), scrollLines + 2) << logAndOutput();
    w.grab ("scrolled-after-delete");
    app->quit();
}
