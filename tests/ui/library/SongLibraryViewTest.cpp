/*
 * Exercises the song library screen over a simulated device: its rows, highlight, filter pills,
 * search, navigation and scrolling. Tests change the library tree, the instrument's song or the
 * search text, let the pending messages run, and then compare the rows and pills as text. The "New
 * Song" row takes entry 0 when there is a library, so the first song is entry 1. Rows are built
 * only near the visible part, which is why tests on long libraries compare just the beginning of
 * the text.
 */
#include "support/LibraryTestSupport.h"
#include "support/SongTestSupport.h"
#include "ui/home/PerformView.h"
#include "ui/library/NewLibraryTile.h"
#include "ui/library/SongLibraryTile.h"

#include <gtest/gtest.h>

using namespace SongTestSupport;
using LibraryTestSupport::click;

namespace
{
/** The song screen opened from home over the device's library. */
struct SongsScreen : SongScreens
{
    // Makes the song screen the home view, so it has no back button here. Returns null when
    // another view ended up on top.
    SongLibraryView* show()
    {
        controller.navigateHome (SongLibraryView::BrenvikViewName);
        settle();
        return dynamic_cast<SongLibraryView*> (controller.getTopView());
    }

    /** The rows shown, the highlighted ones marked with "*". */
    static juce::String rows (SongLibraryView& view)
    {
        juce::StringArray names;
        auto& list = view.libraryTileList;
        for (int i = 0; i < list.getNumShownEntries(); ++i)
        {
            auto* tile = list.getTileForShownEntry (i);
            // An entry outside the visible range may have no tile; it appears as "?" so that the
            // count and order of the entries stay readable.
            names.add (tile == nullptr ? juce::String ("?")
                                       : tile->nameLabel.getText() + (tile->isSelected() ? "*" : ""));
        }
        return names.joinIntoString (", ");
    }

    // Lists the visible pills in a fixed order, whatever their positions on the screen.
    static juce::String pills (SongLibraryView& view)
    {
        juce::StringArray shown;
        for (auto* pill : { &view.madeByYouPill, &view.templatesPill, &view.devicePill, &view.offlinePill })
            if (pill->isVisible())
                shown.add (pill->getButtonText());
        return shown.joinIntoString (", ");
    }

    // Writes the search text as a UI property with notification, the way the screen learns of it,
    // instead of typing into the editor.
    void search (const juce::String& text)
    {
        ui.setValue (text, UiProperties::SearchTextPropertyId, true);
        settle();
    }

    /** The instrument's song, as the edit buffer keeps it beside the library. */
    juce::ValueTree editBufferSong (const juce::String& name)
    {
        // The song goes directly under the runtime tree, next to the library. The returned tree
        // shares its data with the one appended, so setting its name later changes the
        // instrument's song.
        auto song = makeSong (name);
        device.runtime.appendChild (song, nullptr);
        return song;
    }
};
} // namespace

TEST (SongLibraryView, ListsTheNewSongRowThenTheSongsAndHighlightsEveryRowOfTheInstrumentsSong)
{
    SongsScreen f;
    auto held = f.editBufferSong ("Tune");
    // Two library songs share the instrument's song name. The highlight goes by name, so both rows
    // must get it.
    for (auto* name : { "Alpha", "Tune", "Beta", "Tune" })
        f.addSong (makeSong (name), false, false);
    auto* view = f.show();
    ASSERT_NE (view, nullptr);
    EXPECT_EQ (view->getTitle(), "Song Library");
    EXPECT_EQ (view->titleLabel.getText(), "Song Library");
    EXPECT_EQ (view->searchEditor.getTextToShowWhenEmpty(), "Search songs");
    EXPECT_FALSE (view->canGoBack());
    EXPECT_EQ (SongsScreen::rows (*view), "New Song, Alpha, Tune*, Beta, Tune*");
    // The list is 8 px narrower than its viewport.
    EXPECT_EQ (view->libraryTileList.getWidth(), view->libraryViewport.getWidth() - 8);

    held.setProperty (MediaEntry::nameId, "Beta", nullptr);
    f.settle();
    EXPECT_EQ (SongsScreen::rows (*view), "New Song, Alpha, Tune, Beta*, Tune");
    // A name found in no library song clears the highlight from all rows.
    held.setProperty (MediaEntry::nameId, "Gone", nullptr);
    f.settle();
    EXPECT_EQ (SongsScreen::rows (*view), "New Song, Alpha, Tune, Beta, Tune");

    // Renaming a library song renames its row; the highlight waits for the
    // instrument's song to change.
    held.setProperty (MediaEntry::nameId, "Alpha", nullptr);
    f.settle();
    f.device.songs.valueTree.getChild (0).setProperty (MediaEntry::nameId, "Omega", nullptr);
    f.settle();
    // The first row stays highlighted as "Omega" although the instrument's song is still "Alpha":
    // renaming a library song updates only the text of its row.
    EXPECT_EQ (SongsScreen::rows (*view), "New Song, Omega*, Tune, Beta, Tune");

    // Songs arriving or leaving add or remove one row; "New Song" stays.
    f.addSong (makeSong ("Late"), false, false);
    f.settle();
    EXPECT_EQ (SongsScreen::rows (*view), "New Song, Omega*, Tune, Beta, Tune, Late");
    // The higher index goes first, so removing it does not shift the other. "Tune" and then
    // "Omega" leave, and the second "Tune" stays.
    f.device.songs.valueTree.removeChild (1, nullptr);
    f.device.songs.valueTree.removeChild (0, nullptr);
    f.settle();
    EXPECT_EQ (SongsScreen::rows (*view), "New Song, Beta, Tune, Late");
    // The list's height must follow the number of rows, or the viewport would scroll too far or
    // cut off the last songs.
    EXPECT_EQ (view->libraryTileList.getHeight(), (int) view->libraryTileList.getRequiredComponentHeight());
}

TEST (SongLibraryView, ShowsWhoMadeTheSongsPillsOnlyForSongsOfThoseKinds)
{
    struct Case
    {
        std::vector<bool> readOnly;
        const char* pills;
    };
    // The first two pills depend on the user having songs of their own. Read-only songs alone show
    // neither; one writable song brings "Made by you", and a read-only song beside it adds
    // "Templates".
    const Case cases[] = {
        { {}, "Device, Offline" },
        { { true, true }, "Device, Offline" },
        { { false }, "Made by you, Device, Offline" },
        { { false, true }, "Made by you, Templates, Device, Offline" },
    };
    for (const auto& c : cases)
    {
        SongsScreen f;
        for (bool readOnly : c.readOnly)
            f.addSong (makeSong ("Song", readOnly), false, false);
        auto* view = f.show();
        ASSERT_NE (view, nullptr);
        EXPECT_EQ (SongsScreen::pills (*view), c.pills) << c.readOnly.size() << " songs";
    }

    // The pills follow songs added and removed.
    SongsScreen f;
    auto* view = f.show();
    f.addSong (makeSong ("Mine"), false, false);
    f.addSong (makeSong ("Template", true), false, false);
    // The pills are updated through posted messages, so these have to run before the pills are
    // read.
    MessageLoopWait::runPostedMessages (5000);
    EXPECT_EQ (SongsScreen::pills (*view), "Made by you, Templates, Device, Offline");
    f.device.songs.valueTree.removeChild (0, nullptr);
    MessageLoopWait::runPostedMessages (5000);
    // Only the template is left, and without a song of the user's own its pill goes too.
    EXPECT_EQ (SongsScreen::pills (*view), "Device, Offline");
}

TEST (SongLibraryView, FindsSongsByTheirTagsNotTheirNamesAndFiltersByThePills)
{
    SongsScreen f;
    f.addSong (makeSong ("Groove", false, false, { "#funk", "#slow" }), false, false);
    f.addSong (makeSong ("Funky Name", false, false, { "#rock" }), false, false);
    // The name contains "Slow" but no tag does, so a search for "slow" must not find this song.
    // Its tag's capital letter tests that case is ignored.
    f.addSong (makeSong ("Slow Blues", true, false, { "#blues", "#Funkish" }), false, false);
    auto onDevice = makeSong ("Held", false, false, { "#live" });
    // The device filter goes by the prefix of the song's url, so this song counts as held on the
    // device although the device flag passed to addSong is false.
    onDevice.setProperty (MediaEntry::urlId, MediaLocations::getDevicePrefix (f.serial) + "Songs/Held.nuvrasong",
                          nullptr);
    f.addSong (onDevice, false, false);
    auto* view = f.show();
    ASSERT_NE (view, nullptr);

    struct Case
    {
        const char* filter;
        const char* rows;
    };
    // "fun" finds "#funk" and "#Funkish", with or without the hash sign and in either case.
    // "Funky" appears only in a name and finds nothing. A text starting with "filter:" picks a
    // kind of song instead, and an unknown kind matches none. The "New Song" row passes each
    // filter.
    const Case cases[] = {
        { "", "New Song, Groove, Funky Name, Slow Blues, Held" },
        { "fun", "New Song, Groove, Slow Blues" },
        { "#FUN", "New Song, Groove, Slow Blues" },
        { "Funky", "New Song" },
        { "funki", "New Song, Slow Blues" },
        { "slow", "New Song, Groove" },
        { "filter:madebyyou", "New Song, Groove, Funky Name, Held" },
        { "filter:templates", "New Song, Slow Blues" },
        { "filter:device", "New Song, Held" },
        { "filter:cloudy", "New Song" },
    };
    for (const auto& c : cases)
    {
        // The same screen takes one search after another, so rows hidden by one case have to come
        // back in the next.
        f.search (c.filter);
        EXPECT_EQ (SongsScreen::rows (*view), c.rows) << "\"" << c.filter << "\"";
    }
}

TEST (SongLibraryView, RowsOpenTheSongsDetailsActionsAndTheNewSongQuestion)
{
    SongsScreen f;
    const auto song = f.addSong (makeSong ("Tune"), true, false);
    auto* view = f.show();
    ASSERT_NE (view, nullptr);
    // Entry 0 is the "New Song" row, so the only song is entry 1.
    auto* row = dynamic_cast<SongLibraryTile*> (view->libraryTileList.getTileForShownEntry (1));
    ASSERT_NE (row, nullptr);

    struct Case
    {
        juce::Button* button;
        const char* view;
        TransitionProperty::Id transition;
        bool transparent;
    };
    auto* newRow = dynamic_cast<NewLibraryTile*> (view->libraryTileList.getTileForShownEntry (0));
    ASSERT_NE (newRow, nullptr);
    // The cover opens the details as a full page sliding in from the side, while the other two
    // open transparent views from the bottom, over the list.
    const Case cases[] = {
        { row->coverButton.get(), "27MetadataViewerDialogContent", TransitionProperty::easeLeft, false },
        { &row->moreButton, "Song List Actions", TransitionProperty::easeBottom, true },
        { &newRow->plusButton, "New Song Dialog", TransitionProperty::easeBottom, true },
    };
    juce::StringArray newSongUuids;
    for (const auto& c : cases)
    {
        click (*c.button);
        f.settle();
        ASSERT_EQ (f.stack(), juce::StringArray ({ "SONGS", c.view }));
        const BrenvikViewProperties opened (f.controller.getTopView()->viewProperties.valueTree);
        EXPECT_EQ (opened.getTransition(), c.transition) << c.view;
        EXPECT_EQ (opened.isTransparent(), c.transparent) << c.view;
        EXPECT_EQ (opened.valueTree[BrenvikViewProperties::referenceTypeId].toString(), "SongEntry") << c.view;
        // The new song's uuid can't be known in advance, so it is collected here and compared
        // after the loop.
        if (c.button != &newRow->plusButton)
            EXPECT_EQ (opened.valueTree[BrenvikViewProperties::uuidId].toString(), uuidOf (song).toString()) << c.view;
        else
            newSongUuids.add (opened.valueTree[BrenvikViewProperties::uuidId].toString());
        f.controller.goBack (false);
        f.settle();
    }

    // The "New Song" row hands out one fresh song until the list is rebuilt.
    click (newRow->plusButton);
    f.settle();
    newSongUuids.add (f.controller.getTopView()->viewProperties.valueTree[BrenvikViewProperties::uuidId].toString());
    f.controller.goBack (false);
    f.settle();
    // Rebuilding may replace the tiles, so the "New Song" row is fetched again before it is
    // clicked.
    view->libraryTileList.rebuildTileList();
    newRow = dynamic_cast<NewLibraryTile*> (view->libraryTileList.getTileForShownEntry (0));
    ASSERT_NE (newRow, nullptr);
    click (newRow->plusButton);
    f.settle();
    newSongUuids.add (f.controller.getTopView()->viewProperties.valueTree[BrenvikViewProperties::uuidId].toString());
    // The first two clicks came before the rebuild and must offer the same song; the third came
    // after it and must offer another. Without this, each look at the question would create a song
    // of its own.
    EXPECT_EQ (newSongUuids[0], newSongUuids[1]);
    EXPECT_NE (newSongUuids[1], newSongUuids[2]);
    // A juce::Uuid written as plain hex digits without dashes has 32 characters.
    EXPECT_EQ (newSongUuids[0].length(), 32);

    // A tree that is not a song opens nothing.
    view->libraryTileList.onTileClicked (juce::ValueTree ("PresetEntry"));
    f.settle();
    // The two views are the song screen and the question opened by the last click, which was not
    // closed.
    EXPECT_EQ (f.controller.getViewStack().size(), 2u);
}

TEST (SongLibraryView, ThePlayPagesSongsButtonOpensItOverHomeAndItsBackButtonReturns)
{
    SongsScreen f;
    // The fixture's controller needs the play page registered before it can be opened by name.
    registerView<PerformView> (f.controller, PerformView::BrenvikViewName);
    f.controller.navigateHome (PerformView::BrenvikViewName);
    f.settle();
    auto* play = dynamic_cast<PerformView*> (f.controller.getTopView());
    ASSERT_NE (play, nullptr);
    auto& songs = play->getSettingsRow().songsButton;
    EXPECT_EQ (songs.getButtonText(), "Songs");
    EXPECT_TRUE (songs.isVisible());
    EXPECT_FALSE (songs.getBounds().isEmpty());
    // The button shares its row with the tuning button, and an overlap would send clicks to the
    // wrong one.
    EXPECT_FALSE (songs.getBounds().intersects (play->getSettingsRow().tuningButton.getBounds()));

    click (songs);
    f.settle();
    // The play page stays underneath, which is what gives the song screen a back button in this
    // case.
    ASSERT_EQ (f.stack(), juce::StringArray ({ "PLAY", "SONGS" }));
    auto* view = dynamic_cast<SongLibraryView*> (f.controller.getTopView());
    ASSERT_NE (view, nullptr);
    EXPECT_EQ (BrenvikViewProperties (view->viewProperties.valueTree).getTransition(), TransitionProperty::easeLeft);
    ASSERT_TRUE (view->backButton.isVisible());
    EXPECT_EQ (view->backButton.getBounds(),
               SongLibraryView::backButtonBoundsFor (view->getWidth(), view->getHeight()));
    // The title has to move right to make room for the back button; as the home view it starts at
    // 15 px instead.
    EXPECT_GE (view->titleLabel.getX(), view->backButton.getRight());
    click (view->backButton);
    f.settle();
    EXPECT_EQ (f.stack(), juce::StringArray ("PLAY"));

    // As the home view it has nowhere to go back to.
    auto* home = f.show();
    ASSERT_NE (home, nullptr);
    EXPECT_FALSE (home->canGoBack());
    EXPECT_FALSE (home->backButton.isVisible());
    EXPECT_EQ (home->titleLabel.getX(), 15);
}

TEST (SongLibraryView, WithoutALibraryTheScreenStaysEmptyForGood)
{
    SongsScreen f;
    // The library is removed before the screen is made, so the screen finds none when it looks for
    // it.
    f.device.runtime.removeChild (f.device.songs.valueTree, nullptr);
    auto* view = f.show();
    ASSERT_NE (view, nullptr);
    // Without a library even the "New Song" row is missing.
    EXPECT_EQ (view->libraryTileList.getNumShownEntries(), 0);
    EXPECT_EQ (SongsScreen::pills (*view), "Device, Offline");

    SongLibrary later;
    // This creates a new library in the same runtime tree. The screen looks for its library only
    // when it is built, so the late one and its song must not appear.
    later.wrapOrCreate (f.device.runtime);
    later.valueTree.appendChild (makeSong ("Late"), nullptr);
    f.settle();
    EXPECT_EQ (view->libraryTileList.getNumShownEntries(), 0);
}

TEST (DeviceSongsView, ShowsItsNameInTheTopFifthWithABackButton)
{
    SongsScreen f;
    DialogTestSupport::open (f.controller, "A");
    f.controller.navigateTo (BrenvikViewProperties ("Device Songs").valueTree);
    f.settle();
    auto* page = dynamic_cast<DeviceSongsView*> (f.controller.getTopView());
    ASSERT_NE (page, nullptr);
    EXPECT_EQ (page->titleLabel.getText(), "Device Songs");
    // The label spans the full width of 975 px and a fifth of the height, 133 px of 665.
    EXPECT_EQ (page->titleLabel.getBounds(), juce::Rectangle<int> (0, 0, 975, 665 / 5));
    EXPECT_TRUE (page->titleLabel.getJustificationType() == juce::Justification::centred);
    EXPECT_TRUE (page->getBackButton().isVisible());
    click (page->getBackButton());
    f.settle();
    EXPECT_EQ (f.stack(), juce::StringArray ("A"));
}

TEST (SongLibraryView, ALongLibraryGetsRowsOnlyInAndNearTheView)
{
    SongsScreen f;
    for (int i = 0; i < 400; ++i)
        f.addSong (makeSong ("Song " + juce::String (i)), false, false);
    int built = 0;
    auto* view = f.show();
    ASSERT_NE (view, nullptr);
    // Only song tiles are counted, so the "New Song" tile and other children do not affect the
    // bounds below.
    for (auto* child : view->libraryTileList.getChildren())
        built += dynamic_cast<SongLibraryTile*> (child) != nullptr ? 1 : 0;
    // 400 songs and the "New Song" row make 401 entries, though far fewer have a tile.
    EXPECT_EQ (view->libraryTileList.getNumShownEntries(), 401);
    // The bounds are loose so that a change of row height or of the margin around the view does
    // not break the test, while building a tile for each song still would.
    EXPECT_GT (built, 5);
    EXPECT_LT (built, 30);

    // The list is built before the screen's viewport holds it: it makes no
    // row for every song meanwhile.
    SongLibraryTileList list (f.persistent, f.device.runtime, nullptr, nullptr, nullptr);
    EXPECT_EQ (list.getNumShownEntries(), 401);
    EXPECT_EQ (list.getNumChildComponents(), 1);
}

TEST (SongLibraryView, TheListKeepsItsScrollPositionThroughSavesDeletesAndConnectionChanges)
{
    SongsScreen f;
    for (int i = 0; i < 40; ++i)
        f.addSong (makeSong ("Song " + juce::String (i)), false, false);
    auto* view = f.show();
    ASSERT_NE (view, nullptr);
    view->libraryViewport.setViewPosition (0, 400);
    // Asserted first, because a list too short to scroll this far would make the later comparisons
    // meaningless.
    ASSERT_EQ (view->libraryViewport.getViewPositionY(), 400);

    // The changes build on each other in one screen, so the position has to survive all three in a
    // row.
    const std::pair<const char*, std::function<void()>> changes[] = {
        { "a save or duplicate adds one", [&] { f.addSong (makeSong ("Saved"), false, false); } },
        { "a delete removes one", [&] { f.device.songs.valueTree.removeChild (2, nullptr); } },
        { "the link drops", [&] { f.device.comm.setConnectionStatus (CommProperties::NotConnected, true); } },
    };
    for (const auto& [what, change] : changes)
    {
        change();
        f.settle();
        EXPECT_EQ (view->libraryViewport.getViewPositionY(), 400) << what;
    }
}

TEST (SongLibraryView, ARowBoundToAnotherSongFollowsThatSongOnly)
{
    SongsScreen f;
    auto held = f.editBufferSong ("A1");
    // Songs 0 to 19 are named A and tagged "#a", songs 20 to 39 are named B and tagged "#b". A
    // song's number is thus also its index in the library tree.
    for (int i = 0; i < 40; ++i)
        f.addSong (makeSong ((i < 20 ? "A" : "B") + juce::String (i), false, false, { i < 20 ? "#a" : "#b" }), false,
                   false);
    auto* view = f.show();
    ASSERT_NE (view, nullptr);
    // Only the start is compared, since entries far below the view have no tile and would read
    // "?".
    EXPECT_TRUE (SongsScreen::rows (*view).startsWith ("New Song, A0, A1*, A2")) << SongsScreen::rows (*view);

    // The rows the A songs had now show B songs.
    f.search ("b");
    EXPECT_TRUE (SongsScreen::rows (*view).startsWith ("New Song, B20, B21, B22")) << SongsScreen::rows (*view);
    auto songs = f.device.songs.valueTree;
    // The search hides songs from the list but leaves the library tree as it was, so the indices
    // used below still lead to the same songs.
    EXPECT_EQ (songs.getChild (1).getProperty (MediaEntry::nameId).toString(), "A1");

    // A song a row showed before changes nothing of it; its song now does.
    songs.getChild (0).setProperty (MediaEntry::nameId, "A0 renamed", nullptr);
    // A row that still listened to its former song would take over "A0 renamed", and one not bound
    // to its new song would miss "B21 renamed".
    songs.getChild (21).setProperty (MediaEntry::nameId, "B21 renamed", nullptr);
    // The highlight must move to B22, which shows that a reused row also compares its new song's
    // name with the instrument's.
    held.setProperty (MediaEntry::nameId, "B22", nullptr);
    f.settle();
    EXPECT_TRUE (SongsScreen::rows (*view).startsWith ("New Song, B20, B21 renamed, B22*, B23,"))
        << SongsScreen::rows (*view);
    // No text expected here has a capital A, so a single one means that some row still shows a
    // song from before the search.
    EXPECT_FALSE (SongsScreen::rows (*view).contains ("A")) << SongsScreen::rows (*view);
}
