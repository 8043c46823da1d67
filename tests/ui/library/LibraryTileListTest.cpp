/*
 * Checks how a tile list chooses, places, builds and drops the tiles for the entries of a
 * ValueTree. Most tests make a small tree, give the list a width, which decides the columns of a
 * grid, and then set a filter or rebuild. The entries shown and the tiles built are counted apart,
 * because inside a viewport only the tiles near the view exist. Grids and rows go through the same
 * filter and removal code, with their own measures.
 */
#include "support/LibraryTestSupport.h"

#include "support/MessageLoopWait.h"

#include <gtest/gtest.h>

using namespace LibraryTestSupport;

namespace
{
// The entries differ in what the filters look at: "Dark Star" and "Bassline" are read-only, and
// the others point to a file, the device and the cloud. "Radar" has "dar" inside its name but not
// at its start. Tests below also rely on the order.
juce::ValueTree smallLibrary (const juce::Identifier& kind)
{
    juce::ValueTree list ("List");
    list.appendChild (makeEntry (kind, "Deep Bass", { "bass", "deep" }, false, "file:///tmp/deep"), nullptr);
    list.appendChild (makeEntry (kind, "Dark Star", { "dark" }, true), nullptr);
    list.appendChild (makeEntry (kind, "Radar", { "pad" }, false, "lumo://SN1/Presets/Radar"), nullptr);
    list.appendChild (makeEntry (kind, "Cloud Keys", { "keys" }, false, "cloud://keys"), nullptr);
    list.appendChild (makeEntry (kind, "Bassline", { "Groove" }, true), nullptr);
    return list;
}

juce::StringArray names (std::initializer_list<const char*> list)
{
    juce::StringArray result;
    for (auto* n : list)
        result.add (n);
    return result;
}
} // namespace

TEST (LibraryTileList, ShowsTheEntriesThatMatchOneFilterAndOneSearchWord)
{
    const auto all = names ({ "Deep Bass", "Dark Star", "Radar", "Cloud Keys", "Bassline" });
    struct Case
    {
        const char* filter;
        juce::StringArray presets; // matched by tag or by the start of the name
        juce::StringArray songs;   // matched by tag only
    };
    // Words are alternatives to each other, and so are filters, but an entry has to pass both
    // groups: "bass, filter:templates" leaves only "Bassline" among the presets, and no song, as
    // the one song tagged "bass" is not read-only. Case, outer spaces and leading # signs of a
    // word do not count. Tags match by their start too, so "dar" finds the song tagged "dark". A
    // list with only empty words shows everything, while an unknown filter shows nothing.
    const Case cases[] = {
        { "", all, all },
        { ",, , ", all, all },
        { "dar", names ({ "Dark Star" }), names ({ "Dark Star" }) },
        { "Bass", names ({ "Deep Bass", "Bassline" }), names ({ "Deep Bass" }) },
        { "#DEEP", names ({ "Deep Bass" }), names ({ "Deep Bass" }) },
        { "  ##groove ", names ({ "Bassline" }), names ({ "Bassline" }) },
        { "deep, keys", names ({ "Deep Bass", "Cloud Keys" }), names ({ "Deep Bass", "Cloud Keys" }) },
        { "nothing", {}, {} },
        { "filter:madebyyou", names ({ "Deep Bass", "Radar", "Cloud Keys" }),
          names ({ "Deep Bass", "Radar", "Cloud Keys" }) },
        { "filter:madebyyou, filter:templates", all, all },
        { "FILTER:Device ", names ({ "Radar" }), names ({ "Radar" }) },
        { "filter:offline, filter:device", names ({ "Radar", "Cloud Keys" }), names ({ "Radar", "Cloud Keys" }) },
        { "bass, filter:templates", names ({ "Bassline" }), {} },
        { "filter:templates, dark, groove", names ({ "Dark Star", "Bassline" }), names ({ "Dark Star", "Bassline" }) },
        { "filter:unknown", {}, {} },
        { "nofilter", {}, {} },
        { "#filter:device", all, all },
    };

    // Entry by entry through the two tests, and on the keys read once per entry.
    for (const bool keyed : { false, true })
    {
        GridList presets (smallLibrary (PresetEntry::PresetEntryId), true);
        RowList songs (smallLibrary (SongEntry::SongEntryId), false);
        // Both ways of matching have to give the same results, so the whole table runs once with
        // each.
        presets.keyed = songs.keyed = keyed;
        presets.setSize (540, 0);
        songs.setSize (500, 0);
        for (const auto& c : cases)
        {
            // The same two lists take all filters in turn, so a filter has to start from the full
            // library: after "nothing" has emptied them, the next row expects three entries.
            presets.setFilter (c.filter);
            songs.setFilter (c.filter);
            EXPECT_EQ (presets.shownNames(), c.presets) << "presets, filter \"" << c.filter << "\", keyed " << keyed;
            EXPECT_EQ (songs.shownNames(), c.songs) << "songs, filter \"" << c.filter << "\", keyed " << keyed;
        }
    }
}

TEST (LibraryTileList, KeyedMatchingFollowsRenamedRetaggedAddedAndRemovedEntries)
{
    // The list is given a handle to the same data, so the edits below reach it without another
    // call.
    auto library = smallLibrary (PresetEntry::PresetEntryId);
    GridList presets (library, true);
    presets.keyed = true;
    presets.setSize (540, 0);
    presets.setFilter ("dar");
    ASSERT_EQ (presets.shownNames(), names ({ "Dark Star" }));

    // What the keys were read from changes between two keystrokes.
    library.getChild (2).setProperty (MediaEntry::nameId, "Darkroom", nullptr);
    MediaEntry (library.getChild (0)).setTagList ({ "darkwave" });
    library.removeChild (1, nullptr);
    // Inserting at the front moves the entries behind it: the order is now "Dart", "Deep Bass",
    // "Darkroom", "Cloud Keys", "Bassline", "Darling". Keys held by position would now belong to
    // the wrong entries.
    library.addChild (makeEntry (PresetEntry::PresetEntryId, "Dart"), 0, nullptr);
    library.appendChild (makeEntry (PresetEntry::PresetEntryId, "Darling"), nullptr);
    // The filter is "dar" already, so going through "da" makes both calls a real change of text.
    // "Deep Bass" is then found by its new tag "darkwave".
    presets.setFilter ("da");
    presets.setFilter ("dar");
    EXPECT_EQ (presets.shownNames(), names ({ "Dart", "Deep Bass", "Darkroom", "Darling" }));

    // Read-only flags as they are now, for the filter and the counts.
    library.getChild (1).setProperty (MediaEntry::readOnlyId, true, nullptr);
    presets.setFilter ("filter:templates");
    EXPECT_EQ (presets.shownNames(), names ({ "Deep Bass", "Bassline" }));
    // The counts cover the whole library of six and not just the two entries the filter shows.
    EXPECT_EQ (presets.getNumReadOnlyEntries(), 2);
    EXPECT_EQ (presets.getNumOtherEntries(), 4);
}

TEST (LibraryTileList, TakenOutOfItsViewportTheListBuildsNoTileForEveryEntry)
{
    juce::ValueTree list ("List");
    for (int i = 0; i < 2000; ++i)
        list.appendChild (makeEntry (PresetEntry::PresetEntryId, "P" + juce::String (i)), nullptr);
    auto viewport = std::make_unique<juce::Viewport>();
    viewport->setSize (975, 500);
    GridList presets (list);
    // With false the viewport does not own the list, which has to live on after the viewport is
    // gone.
    viewport->setViewedComponent (&presets, false);
    presets.setBounds (4, 0, 967, 0);
    presets.rebuildTileList();
    // Read after the first tiles exist, so the difference below counts only what closing the
    // viewport builds. Without a view to limit it, the list could otherwise build all 2000.
    const int before = GridTile::built;

    // As the screen closes, the viewport goes first.
    viewport.reset();
    EXPECT_LT (GridTile::built - before, 30);
    EXPECT_EQ (presets.getTileForShownEntry (0), nullptr);
}

TEST (LibraryTileList, TheTileAheadOfTheEntriesIsNeverFilteredAndComesFirst)
{
    RowList songs (smallLibrary (SongEntry::SongEntryId), false);
    songs.newTile = [&songs]
    {
        // A tree of its own type, which is not part of the library, marks this tile and lets the
        // checks below tell it from an entry.
        return std::make_unique<RowTile> (juce::ValueTree ("NewEntryComponentDummyTree"), songs.firstTree,
                                          songs.secondTree, nullptr, nullptr);
    };
    songs.setSize (500, 0);

    songs.setFilter ("filter:unknown");
    // The filter matches no entry, so what is left is the extra tile, and it takes up a full row
    // of 65.
    ASSERT_EQ (songs.getNumShownEntries(), 1);
    EXPECT_TRUE (songs.getShownEntry (0).hasType ("NewEntryComponentDummyTree"));
    EXPECT_EQ (songs.getHeight(), 65);

    songs.setFilter ("keys");
    ASSERT_EQ (songs.getNumShownEntries(), 2);
    EXPECT_TRUE (songs.getShownEntry (0).hasType ("NewEntryComponentDummyTree"));
    EXPECT_EQ (songs.getShownEntry (1).getProperty (MediaEntry::nameId).toString(), "Cloud Keys");

    // Removing an entry never removes the new-entry tile.
    songs.removeLibraryTile (songs.getShownEntry (1));
    EXPECT_EQ (songs.getNumShownEntries(), 1);
}

TEST (LibraryTileList, SizesItselfToItsContent)
{
    struct GridCase
    {
        int width, tiles, height;
    };
    // A grid has (width - 30) / 170 columns, rounded down, and rows of 205. At 370 that is two
    // columns, so five tiles need three rows, 615. One pixel less leaves one column and five rows,
    // 1025. Below 200 no column fits and the height is 0 even with tiles.
    const GridCase grid[] = {
        { 370, 5, 615 }, { 369, 5, 1025 }, { 540, 7, 615 }, { 370, 0, 0 }, { 200, 1, 205 }, { 199, 5, 0 }, { 0, 3, 0 },
    };
    for (const auto& c : grid)
    {
        EXPECT_EQ (LibraryTileListGrid::getRequiredHeight (c.width, c.tiles), c.height)
            << c.width << " wide, " << c.tiles << " tiles";

        juce::ValueTree list ("List");
        for (int i = 0; i < c.tiles; ++i)
            list.appendChild (makeEntry (PresetEntry::PresetEntryId, "P" + juce::String (i)), nullptr);
        GridList presets (list);
        // The starting height of 10 is wrong for every case, so the rebuild has to set it. It must
        // leave the position and the width as they were.
        presets.setBounds (4, 0, c.width, 10);
        presets.rebuildTileList();
        EXPECT_EQ (presets.getBounds(), juce::Rectangle<int> (4, 0, c.width, c.height));
    }

    // Each row takes 65, the last one included, and an empty list shrinks to nothing.
    for (auto [rows, height] : { std::pair<int, int> { 3, 195 }, { 0, 0 }, { 1, 65 } })
    {
        juce::ValueTree list ("List");
        for (int i = 0; i < rows; ++i)
            list.appendChild (makeEntry (SongEntry::SongEntryId, "S" + juce::String (i)), nullptr);
        RowList songs (list);
        songs.setSize (500, 1);
        songs.rebuildTileList();
        EXPECT_EQ (songs.getHeight(), height) << rows << " rows";
    }
}

TEST (LibraryTileList, PlacesTilesInRowsAndInAGrid)
{
    juce::ValueTree list ("List");
    for (int i = 0; i < 5; ++i)
        list.appendChild (makeEntry (PresetEntry::PresetEntryId, "P" + juce::String (i)), nullptr);

    GridList grid (list);
    grid.setSize (370, 0);
    grid.rebuildTileList();
    // Two columns fit into 370. Columns start at 15 and are 170 apart, which leaves 5 between
    // tiles, and rows follow each other with no gap. The fifth tile is alone in the third row.
    const juce::Rectangle<int> gridPlaces[] = {
        { 15, 0, 165, 205 }, { 185, 0, 165, 205 }, { 15, 205, 165, 205 }, { 185, 205, 165, 205 }, { 15, 410, 165, 205 }
    };
    for (int i = 0; i < 5; ++i)
    {
        ASSERT_NE (grid.getTileForShownEntry (i), nullptr);
        EXPECT_EQ (grid.getTileForShownEntry (i)->getBounds(), gridPlaces[i]) << "grid tile " << i;
    }

    RowList rows (list);
    rows.setSize (500, 0);
    rows.rebuildTileList();
    for (int i = 0; i < 5; ++i)
    {
        ASSERT_NE (rows.getTileForShownEntry (i), nullptr);
        // A row tile is 60 high in a step of 65, so a gap of 5 follows it.
        EXPECT_EQ (rows.getTileForShownEntry (i)->getBounds(), juce::Rectangle<int> (0, 65 * i, 500, 60));
    }

    // Child order is display order, and the walk stops at the first false.
    int visited = 0;
    grid.forEachLibraryTile (
        [&] (LibraryTileBase* tile)
        {
            // The count before the increment is the index of the tile being visited. The third
            // visit makes it 3 and returns false, so tiles 3 and 4 are not reached.
            EXPECT_EQ (tile, grid.getTileForShownEntry (visited));
            return ++visited < 3;
        });
    EXPECT_EQ (visited, 3);
}

TEST (LibraryTileList, RemovesEveryTileOfTheVerySameTreeOnly)
{
    juce::ValueTree list ("List");
    GridList presets (list);
    presets.setSize (540, 0);
    const auto entry = makeEntry (PresetEntry::PresetEntryId, "Twice");
    presets.createLibraryTile (entry);
    presets.createLibraryTile (entry);
    // The copy has equal contents but is another tree. ValueTree compares by identity, so removing
    // the entry has to take the first two tiles and leave this one.
    presets.createLibraryTile (entry.createCopy());
    ASSERT_EQ (presets.getNumShownEntries(), 3);
    MessageLoopWait::runPostedMessages (5000); // the tiles are built on the next turn

    presets.removeLibraryTile (entry);
    ASSERT_EQ (presets.getNumShownEntries(), 1);
    EXPECT_NE (presets.getShownEntry (0), entry);

    int tilesLeft = 0;
    // The result is true on each visit, so the walk goes through all tiles and counts them.
    presets.forEachLibraryTile ([&] (LibraryTileBase*) { return ++tilesLeft > 0; });
    EXPECT_EQ (tilesLeft, 1);
}

TEST (LibraryTileList, CoverAndMoreButtonCallBackWithTheirEntry)
{
    juce::ValueTree list ("List");
    list.appendChild (makeEntry (SongEntry::SongEntryId, "Song"), nullptr);
    juce::ValueTree opened, actions;
    RowList songs (list);
    songs.onTileClicked = [&] (juce::ValueTree t) { opened = t; };
    songs.onActionsClicked = [&] (juce::ValueTree t) { actions = t; };
    songs.setSize (500, 0);
    // Builds the tiles at once, so they can be clicked without running the message loop.
    songs.rebuildTileList();

    auto* tile = songs.getTileForShownEntry (0);
    ASSERT_NE (tile, nullptr);
    click (*tile->coverButton);
    EXPECT_EQ (opened, list.getChild (0));
    // A click on the cover must not reach the other callback as well.
    EXPECT_FALSE (actions.isValid());
    click (tile->moreButton);
    EXPECT_EQ (actions, list.getChild (0));
}

TEST (LibraryTileList, InAViewportBuildsOnlyTheTilesInAndNearTheView)
{
    juce::ValueTree list ("List");
    for (int i = 0; i < 2000; ++i)
        list.appendChild (makeEntry (PresetEntry::PresetEntryId, "P" + juce::String (i)), nullptr);

    juce::Viewport viewport;
    viewport.setSize (975, 500);
    GridList presets (list);
    viewport.setViewedComponent (&presets, false);
    // 967 wide gives five columns, so the 2000 entries make 400 rows. The height of 0 is replaced
    // by the rebuild.
    presets.setBounds (4, 0, 967, 0);
    presets.rebuildTileList();

    EXPECT_EQ (presets.getNumShownEntries(), 2000);
    EXPECT_EQ (presets.getHeight(), 400 * 205);
    const auto built = [&]
    {
        int n = 0;
        presets.forEachLibraryTile ([&] (LibraryTileBase*) { return ++n > 0; });
        return n;
    };
    // A view of 500 touches three rows of 205, which is 15 tiles. The upper limit leaves room for
    // two more rows near the view.
    EXPECT_GT (built(), 10);
    EXPECT_LE (built(), 25);
    EXPECT_NE (presets.getTileForShownEntry (0), nullptr);
    EXPECT_EQ (presets.getTileForShownEntry (1999), nullptr);

    // Scrolling to the end brings the last tiles, marked as the list marks
    // the tiles it builds, and drops the first ones.
    presets.markBuiltTiles = true;
    // The viewport limits the position to the last one possible, so asking for the full height
    // lands at the end.
    viewport.setViewPosition (0, presets.getHeight());
    EXPECT_LE (built(), 25);
    ASSERT_NE (presets.getTileForShownEntry (1999), nullptr);
    // 1999 is 399 * 5 + 4, so the last tile is in the fifth column of the last row.
    EXPECT_EQ (presets.getTileForShownEntry (1999)->getBounds(),
               juce::Rectangle<int> (15 + 4 * 170, 399 * 205, 165, 205));
    EXPECT_TRUE (presets.getTileForShownEntry (1999)->isSelected());
    EXPECT_EQ (presets.getTileForShownEntry (0), nullptr);

    // A taller view builds the tiles that come into it.
    viewport.setViewPosition (0, 0);
    viewport.setSize (975, 1200);
    // Tile 25 opens the sixth row, at y 1025. That is far below a view of 500 but inside one of
    // 1200, so the resize alone has to build it.
    EXPECT_NE (presets.getTileForShownEntry (5 * 5), nullptr);
}
