/*
 * Drives the action sheet of a song in the library list, from which rows it offers to what those
 * rows open. A song is added to the fixture with flags for where it is held, the sheet is opened
 * for it, and its rows are read back as text or clicked. Whether a row is listed or merely
 * disabled depends on where the song is held and on whether it is read-only or a factory song. The
 * navigation tests open view "A" first, so the views that close have a place to return to.
 * Controller calls and clicks are followed by settle() before the stack is read.
 */
#include "support/LibraryTestSupport.h"
#include "support/SongTestSupport.h"
#include "ui/library/DeleteDialogContent.h"
#include "ui/library/ShareDialogContent.h"
#include "ui/library/SongLibraryTileListActionsDialogContent.h"

#include <gtest/gtest.h>

using namespace SongTestSupport;
using LibraryTestSupport::click;
using Sheet = SongLibraryTileListActionsDialogContent;

namespace
{
// Turns the sheet's listed buttons into one line of text in their order, with " (off)" after each
// disabled one. A single comparison then covers which rows exist, their order and their state.
juce::String rowsOf (Sheet& sheet)
{
    juce::StringArray rows;
    for (auto* c : sheet.getButtons())
    {
        auto* button = dynamic_cast<juce::Button*> (c);
        rows.add (button->getButtonText() + (button->isEnabled() ? "" : " (off)"));
    }
    return rows.joinIntoString (", ");
}
} // namespace

TEST (SongLibraryTileListActionsDialog, ListsAndEnablesItsRowsByWhereTheSongIsAndWhoMadeIt)
{
    struct Case
    {
        const char* what;
        bool local, onDevice, readOnly, factory;
        const char* rows;
    };
    // Play is listed only for a song on the instrument. Duplicate and Share need a local copy.
    // Delete needs a local copy that is neither read-only nor a factory song, so a factory song on
    // both sides has each row but can't be deleted.
    const Case cases[] = {
        { "a user song on this computer", true, false, false, false, "View details, Duplicate, Share, Delete" },
        { "a user song on both sides", true, true, false, false, "View details, Play, Duplicate, Share, Delete" },
        { "a factory song", true, false, false, true, "View details, Duplicate, Share, Delete (off)" },
        { "a factory song on both sides", true, true, true, true,
          "View details, Play, Duplicate, Share, Delete (off)" },
        { "a read-only song", true, false, true, false, "View details, Duplicate, Share, Delete (off)" },
        { "a song only the instrument holds", false, true, false, false,
          "View details, Play, Duplicate (off), Share (off), Delete (off)" },
    };
    for (const auto& c : cases)
    {
        // Each case gets its own fixture, so no song or open sheet from the case before can affect
        // the rules.
        SongScreens f;
        const auto song = f.addSong (makeSong ("Tune", c.readOnly, c.factory), c.local, c.onDevice);
        f.open ("Song List Actions", song);
        auto* sheet = f.topContent<Sheet>();
        ASSERT_NE (sheet, nullptr) << c.what;
        EXPECT_EQ (rowsOf (*sheet), c.rows) << c.what;

        // One 45-px row per listed button, stacked from the panel's top; the
        // buttons left out are not shown.
        const auto panel = sheet->getOpaqueBounds();
        // Four rows give a panel of 180 px and five give 225 px, so a row left out must not leave
        // a gap.
        EXPECT_EQ (panel.getHeight(), 45.0f * (float) sheet->getNumButtons()) << c.what;
        // The panel's bounds are floating point while buttons sit on whole pixels, so the starting
        // edge is rounded once and then advanced by 45 a row.
        int y = (int) std::lround (panel.getY());
        for (auto* button : sheet->getButtons())
        {
            EXPECT_EQ (button->getBounds().getY(), y) << c.what;
            EXPECT_EQ (button->getHeight(), 45) << c.what;
            EXPECT_TRUE (button->isVisible()) << c.what;
            y += 45;
        }
        EXPECT_EQ (sheet->playButton.isVisible(), c.onDevice) << c.what;
        // These two buttons are not even children of the sheet, which is stricter than being
        // hidden.
        EXPECT_EQ (sheet->copyFromLumoButton.getParentComponent(), nullptr);
        EXPECT_EQ (sheet->cloudButton.getParentComponent(), nullptr);
    }
}

TEST (SongLibraryTileListActionsDialog, AnUnknownSongLeavesOnlyItsDetailsAndKeepsTheRulesAcrossConnectionChanges)
{
    SongScreens f;
    // The song is made but never added, so it is found neither on the computer nor on the
    // instrument. Only the details row stays enabled, and Play is not listed.
    const auto song = makeSong ("Nowhere");
    f.open ("Song List Actions", song);
    auto* sheet = f.topContent<Sheet>();
    ASSERT_NE (sheet, nullptr);
    EXPECT_EQ (rowsOf (*sheet), "View details, Duplicate (off), Share (off), Delete (off)");

    // Leaving and re-joining the instrument re-applies the rules as they were.
    SongScreens g;
    DialogTestSupport::open (g.controller, "A");
    const auto local = g.addSong (makeSong ("Mine"), true, true);
    g.open ("Song List Actions", local);
    auto* mine = g.topContent<Sheet>();
    ASSERT_NE (mine, nullptr);
    g.device.comm.setConnectionStatus (CommProperties::NotConnected, true);
    g.settle();
    // Losing the connection does not take Play away: the rows depend on where the song is held,
    // not on the link being up at the moment.
    EXPECT_EQ (rowsOf (*mine), "View details, Play, Duplicate, Share, Delete");
    g.device.comm.setConnectionStatus (CommProperties::Connected, true);
    g.settle();
    EXPECT_EQ (rowsOf (*mine), "View details, Play, Duplicate, Share, Delete");

    // A status change heard after the sheet has gone finds nothing to update.
    g.controller.goBack (false);
    g.settle();
    EXPECT_EQ (g.stack(), juce::StringArray ("A"));
    // The change is sent only after the stack shows that the sheet has left, so a listener still
    // registered for the closed sheet would be called here.
    g.device.comm.setConnectionStatus (CommProperties::NotConnected, true);
    g.settle();
}

TEST (SongLibraryTileListActionsDialog, DetailsAndShareOpenTheirViewsOfTheSongOverTheSheet)
{
    SongScreens f;
    DialogTestSupport::open (f.controller, "A");
    const auto song = f.addSong (makeSong ("Tune"), true, false);
    f.open ("Song List Actions", song);
    auto* sheet = f.topContent<Sheet>();
    ASSERT_NE (sheet, nullptr);

    click (sheet->detailsButton);
    f.settle();
    EXPECT_EQ (f.stack(), juce::StringArray ({ "A", "Song List Actions", "27MetadataViewerDialogContent" }));
    // The opened view's properties carry the song's uuid and type, which is how the viewer learns
    // what to show.
    const BrenvikViewProperties viewer (f.controller.getTopView()->viewProperties.valueTree);
    EXPECT_EQ (viewer.valueTree[BrenvikViewProperties::uuidId].toString(), uuidOf (song).toString());
    EXPECT_EQ (viewer.valueTree[BrenvikViewProperties::referenceTypeId].toString(), "SongEntry");
    EXPECT_EQ (viewer.getTransition(), TransitionProperty::easeBottom);
    EXPECT_TRUE (viewer.isTransparent());
    // This property belongs to the viewer's own way out. The plain goBack below still takes a
    // single step and returns to the sheet.
    EXPECT_EQ (viewer.getNavigateOut(), NavigateOutProperty::goBackTwice);

    // Share opens the export of this library song above the sheet.
    f.controller.goBack (false);
    f.settle();
    ASSERT_EQ (f.stack(), juce::StringArray ({ "A", "Song List Actions" }));
    // The sheet was only covered, not rebuilt, so the pointer taken before the viewer opened is
    // used again.
    ASSERT_TRUE (sheet->shareButton.isEnabled());
    click (sheet->shareButton);
    f.settle();
    EXPECT_EQ (f.stack(), juce::StringArray ({ "A", "Song List Actions", "Share Song" }));
    auto* share = f.topContent<ShareDialogContent>();
    ASSERT_NE (share, nullptr);
    EXPECT_EQ (share->fileNameLabel.getText(), "Tune.wav");
    EXPECT_TRUE (share->shareButton.isEnabled());
}

TEST (SongLibraryTileListActionsDialog, DeleteOpensTheDeleteDialogAndOnlyItsConfirmationDeletesTheSong)
{
    SongScreens f;
    DialogTestSupport::open (f.controller, "A");
    const auto song = f.addSong (makeSong ("Doomed"), true, false);
    // The file is looked up while the song still exists, so its path is at hand to check once the
    // deletion has removed the entry.
    const auto file = f.locations.getLocalFile (uuidOf (song));
    ASSERT_TRUE (file.existsAsFile());

    f.open ("Song List Actions", song);
    click (f.topContent<Sheet>()->deleteButton);
    f.settle();
    // The click on Delete only asks; at this point nothing has been removed.
    EXPECT_EQ (f.stack(), juce::StringArray ({ "A", "Song List Actions", "Delete Dialog" }));
    const BrenvikViewProperties opened (f.controller.getTopView()->viewProperties.valueTree);
    EXPECT_EQ (opened.valueTree[BrenvikViewProperties::uuidId].toString(), uuidOf (song).toString());
    EXPECT_EQ (opened.valueTree[BrenvikViewProperties::referenceTypeId].toString(), "SongEntry");
    // The name travels with the view's properties, and both the title and the question are built
    // from it.
    EXPECT_EQ (opened.valueTree[DeleteDialogContent::nameId].toString(), "Doomed");
    EXPECT_EQ (opened.getTransition(), TransitionProperty::easeBottom);
    EXPECT_EQ (opened.getNavigateOut(), NavigateOutProperty::goBackTwice);
    auto* question = f.topContent<DeleteDialogContent>();
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getTitleLabel().getText(), "Delete Doomed");
    EXPECT_EQ (question->getMessageText().getText(), "Are you sure you want to delete \"Doomed\"?");
    EXPECT_EQ (question->getOkButton().getButtonText(), "DELETE");

    // CANCEL keeps everything and returns to the sheet.
    click (question->getCancelButton());
    f.settle();
    EXPECT_EQ (f.stack(), juce::StringArray ({ "A", "Song List Actions" }));
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (f.device.songs.valueTree.getNumChildren(), 1);

    click (f.topContent<Sheet>()->deleteButton);
    f.settle();
    // OK closes the dialog and the sheet together, since a sheet for a deleted song would have
    // nothing to act on.
    click (f.topContent<DeleteDialogContent>()->getOkButton());
    f.settle();
    EXPECT_EQ (f.stack(), juce::StringArray ({ "A" }));
    // Deletion has to reach three places: the file on disk, the song in the library tree and the
    // entry by which the locations find it. Leaving one behind would let the song reappear or
    // point to a missing file.
    EXPECT_FALSE (file.exists());
    EXPECT_EQ (f.device.songs.valueTree.getNumChildren(), 0);
    EXPECT_FALSE (f.locations.getEntry (uuidOf (song)).isValid());
}
