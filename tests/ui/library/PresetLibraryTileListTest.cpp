/*
 * Checks the list that shows one part's presets as tiles: filtering, selection, delayed refreshes
 * and the reuse of tiles. The lists are built directly on in-memory trees, without a screen, and
 * changes made to the trees have to reach the tiles. Adding, removing and renaming presets take
 * effect at once, a new preset name from the instrument after the posted messages have run, and
 * changed locations when a tile's timer fires. Scrolling and filtering bind existing tiles to
 * other presets, so the last test looks for labels, titles or covers that kept the old one.
 */
#include "ui/library/PresetLibraryTileList.h"
#include "support/PresetTestSupport.h"
#include "ui/library/PresetLibraryTile.h"

#include <gtest/gtest.h>

using PresetTestSupport::PresetTrees;

namespace
{
// Reads the entries that passed the filter, not the tiles, so it also covers rows that have no
// tile.
juce::StringArray shownNames (const PresetLibraryTileList& list)
{
    juce::StringArray names;
    for (int i = 0; i < list.getNumShownEntries(); ++i)
        names.add (list.getShownEntry (i).getProperty (MediaEntry::nameId).toString());
    return names;
}

// Collects the tiles in the order the list visits them. The callback returns true so that the walk
// goes on to the next tile.
std::vector<PresetLibraryTile*> tilesOf (PresetLibraryTileList& list)
{
    std::vector<PresetLibraryTile*> tiles;
    list.forEachLibraryTile (
        [&] (LibraryTileBase* t)
        {
            if (auto* tile = dynamic_cast<PresetLibraryTile*> (t))
                tiles.push_back (tile);
            return true;
        });
    return tiles;
}

/** The edit buffer's preset of a part: what the instrument plays now. */
void setCurrentPreset (PresetTrees& t, LumoMode::ModeId part, const juce::String& name)
{
    juce::ValueTree preset (PresetEntry::PresetEntryId);
    // The part is stored by name, and this is what tells the entries of different parts apart,
    // since they all hang under the same runtime tree.
    preset.setProperty (PresetEntry::modeId, LumoMode::getName (part), nullptr);
    preset.setProperty (MediaEntry::nameId, name, nullptr);
    t.device.runtime.appendChild (preset, nullptr);
}
} // namespace

TEST (PresetLibraryTileList, ShowsOnlyItsPartFilteredAndFollowsTheLibrary)
{
    PresetTrees t;
    t.addPreset (LumoMode::Bass, "Darkstar", false, { "#warm" });
    t.addPreset (LumoMode::Bass, "Radar", true, { "#darkness" });
    t.addPreset (LumoMode::Bass, "Pluck", true);
    t.addPreset (LumoMode::Lead, "Dark Lead");

    PresetLibraryTileList list (LumoMode::Bass, t.persistent, t.device.runtime, nullptr, nullptr);
    // The width decides how many tiles fit in a row. The height of 10 does not last, as the list
    // sets its own height from the number of shown entries.
    list.setSize (700, 10);

    struct Case
    {
        const char* filter;
        juce::StringArray shown;
    };
    // Plain text matches the beginning of a name or tag, with or without the #: "dar" finds Radar
    // through its tag #darkness, not through the end of its name. The kind filters tell read-only
    // presets from the user's own, and naming both shows both. Text and a kind together narrow the
    // result, so "pl" with templates leaves Pluck. An empty or unknown kind matches nothing.
    const Case cases[] = {
        { "", { "Darkstar", "Radar", "Pluck" } },
        { "dar", { "Darkstar", "Radar" } }, // by name and by tag
        { "#dark", { "Darkstar", "Radar" } },
        { "ark", {} }, // a name or tag must begin with it
        { "filter:madebyyou", { "Darkstar" } },
        { "filter:madebyyou, filter:templates", { "Darkstar", "Radar", "Pluck" } },
        { "pl, filter:templates", { "Pluck" } },
        { "filter:", {} },
        { "filter:favourites", {} },
    };
    for (const auto& c : cases)
    {
        list.setFilter (c.filter);
        EXPECT_EQ (shownNames (list), c.shown) << c.filter;
    }

    // A preset added while filtered gets a tile only when it passes, after the others.
    list.setFilter ("filter:templates");
    // The first one is read-only and passes as a template, the second is the user's and does not.
    // That makes three shown entries, which the height check below counts on.
    t.addPreset (LumoMode::Bass, "Another Template", true);
    t.addPreset (LumoMode::Bass, "Mine");
    EXPECT_EQ (shownNames (list), (juce::StringArray { "Radar", "Pluck", "Another Template" }));
    EXPECT_EQ (list.getHeight(), LibraryTileListGrid::getRequiredHeight (700, 3));

    // A removed preset loses its tile.
    auto bass = t.library.getPresetList (LumoMode::Bass);
    bass.removeChild (bass.getChildWithProperty (MediaEntry::nameId, "Radar"), nullptr);
    EXPECT_EQ (shownNames (list), (juce::StringArray { "Pluck", "Another Template" }));
}

TEST (PresetLibraryTileList, SelectsEveryTileNamedLikeTheInstrumentsCurrentPreset)
{
    PresetTrees t;
    t.addPreset (LumoMode::Chords, "Organ");
    t.addPreset (LumoMode::Chords, "Pad");
    t.addPreset (LumoMode::Chords, "Organ");
    // The Bass entry comes first in the runtime tree and carries a name that exists in Chords too.
    // A list that took the first entry without looking at its part would select Pad.
    setCurrentPreset (t, LumoMode::Bass, "Pad");
    setCurrentPreset (t, LumoMode::Chords, "Organ");

    PresetLibraryTileList list (LumoMode::Chords, t.persistent, t.device.runtime, nullptr, nullptr);
    list.setSize (700, 10);
    EXPECT_EQ (list.getCurrentPresetName(), "Organ");
    list.setFilter ({});
    // Gives one digit per tile, so "101" means that both presets named Organ are selected and Pad
    // between them is not.
    const auto selected = [&]
    {
        juce::StringArray s;
        for (auto* tile : tilesOf (list))
            s.add (juce::String ((int) tile->isSelected()));
        return s.joinIntoString ("");
    };
    EXPECT_EQ (selected(), "101");

    // The instrument's preset name of another part changes nothing; of this part it moves the selection.
    t.device.state.setPresetName (LumoMode::Bass, "Organ");
    MessageLoopWait::runPostedMessages (5000);
    EXPECT_EQ (selected(), "101");
    // Now the name is for the list's own part: both Organ tiles lose the selection and the middle
    // one gains it.
    t.device.state.setPresetName (LumoMode::Chords, "Pad");
    MessageLoopWait::runPostedMessages (5000);
    EXPECT_EQ (selected(), "010");
}

TEST (PresetLibraryTile, ShowsItsPartColourAndMarksAndRefreshesOnceAfterABurst)
{
    PresetTrees t;
    auto preset = t.addPreset (LumoMode::Lead, "Saw");
    auto other = t.addPreset (LumoMode::Lead, "Square");
    // Only Saw gets a local file and neither preset is on the instrument yet, which is what the
    // first swatch checks rely on.
    t.placeLocally (preset);

    PresetLibraryTileList list (LumoMode::Lead, t.persistent, t.device.runtime, nullptr, nullptr);
    list.setSize (700, 10);
    auto tiles = tilesOf (list);
    ASSERT_EQ (tiles.size(), 2u);
    auto& saw = *tiles[0];
    auto* swatch = saw.getSwatchButton();
    ASSERT_NE (swatch, nullptr);
    EXPECT_EQ (swatch->swatchColour, juce::Colour (0xffeb5aaf));
    EXPECT_TRUE (swatch->isLocal);
    EXPECT_FALSE (swatch->isOnDevice);
    EXPECT_EQ (swatch->swatchLookAndFeel.cornerSize, 6.0f);
    EXPECT_EQ (swatch->swatchLookAndFeel.frameThickness, 1.3f);
    EXPECT_EQ (saw.nameLabel.getText(), "Saw");

    // Ten index changes in a row: nothing yet, then one refresh each when the timer fires.
    const int before = saw.getNumRefreshes();
    // Even steps change Saw and odd steps Square, five times each, with a new number every time.
    // Refreshing on each change would add five to Saw's count instead of one.
    for (int i = 0; i < 10; ++i)
        t.placeOnInstrument (i % 2 == 0 ? preset : other, "/Presets/Lead", (juce::uint16) (i + 2));
    for (auto* tile : tiles)
    {
        EXPECT_TRUE (tile->isTimerRunning());
        EXPECT_EQ (tile->getTimerInterval(), PresetLibraryTile::refreshDelayMs);
    }
    // The swatch still shows the old state here, which proves that the change waits for the timer.
    EXPECT_FALSE (swatch->isOnDevice);
    // The callback is called by hand, so the test does not have to wait for the delay. It also has
    // to stop the timer, or the tile would go on refreshing.
    for (auto* tile : tiles)
        tile->timerCallback();
    EXPECT_EQ (saw.getNumRefreshes(), before + 1);
    EXPECT_TRUE (swatch->isOnDevice);
    for (auto* tile : tiles)
        EXPECT_FALSE (tile->isTimerRunning());

    // A rename reaches the label and the accessible title at once.
    preset.setProperty (MediaEntry::nameId, "Saw 2", nullptr);
    // No messages are run between the rename and this check, so the label has to follow within the
    // property change itself.
    EXPECT_EQ (saw.nameLabel.getText(), "Saw 2");
    EXPECT_EQ (saw.getTitle(), "Saw 2");
}

TEST (PresetLibraryTileList, KeystrokesAndScrollingBindTheTilesItHasToOtherPresets)
{
    PresetTrees t;
    // Odd numbers are Snare, which makes 150 presets, and every third one is tagged #tight, which
    // makes 100. The two cut across each other, so going from one filter to the next changes what
    // most rows show.
    for (int i = 0; i < 300; ++i)
        t.addPreset (LumoMode::Drums, juce::String (i % 2 == 0 ? "Kick " : "Snare ") + juce::String (i), false,
                     { i % 3 == 0 ? "#tight" : "#loose" });
    juce::Viewport viewport;
    viewport.setSize (975, 500);
    PresetLibraryTileList list (LumoMode::Drums, t.persistent, t.device.runtime, nullptr, nullptr);
    // With false the viewport does not own the list. The list is a local declared after it and is
    // destroyed first.
    viewport.setViewedComponent (&list, false);
    list.setBounds (4, 0, 967, 0);

    // A SafePointer turns null when its component is deleted, so the loop at the end can tell a
    // tile that was reused from one that was replaced.
    std::vector<juce::Component::SafePointer<PresetLibraryTile>> first;
    for (auto* tile : tilesOf (list))
        first.emplace_back (tile);
    ASSERT_GT (first.size(), 10u);
    const auto libraryNames = [&]
    {
        juce::StringArray names;
        for (const auto& preset : t.library.getPresetList (LumoMode::Drums))
            names.add (preset.getProperty (MediaEntry::nameId).toString());
        return names;
    };
    // If a tile wrote its old label into the preset it is newly bound to, these names would
    // change.
    const auto namesBefore = libraryNames();

    // Each shown tile shows its own preset, by name, title and cover tree.
    const auto tilesShowTheirPresets = [&] (const char* step)
    {
        // Rows without a tile are skipped, so without this count a list with no tiles at all would
        // pass.
        int checked = 0;
        for (int i = 0; i < list.getNumShownEntries(); ++i)
            if (auto* tile = dynamic_cast<PresetLibraryTile*> (list.getTileForShownEntry (i)))
            {
                const auto name = list.getShownEntry (i).getProperty (MediaEntry::nameId).toString();
                EXPECT_EQ (tile->getLibraryEntryVT(), list.getShownEntry (i)) << step;
                EXPECT_EQ (tile->nameLabel.getText(), name) << step;
                EXPECT_EQ (tile->getTitle(), name) << step;
                EXPECT_EQ (tile->coverButton->tree, list.getShownEntry (i)) << step;
                ++checked;
            }
        EXPECT_GT (checked, 0) << step;
    };

    for (const auto* filter : { "snare", "tight", "kick 1", "", "#loose" })
    {
        list.setFilter (filter);
        tilesShowTheirPresets (filter);
    }
    viewport.setViewPosition (0, 20 * LibraryTileGrid::tileHeight);
    tilesShowTheirPresets ("scrolled");
    // A tile bound to another preset leaves the one it showed as it was.
    EXPECT_EQ (libraryNames(), namesBefore);

    // A rename reaches a rebound tile, and the search finds the new name.
    auto renamed = list.getShownEntry (list.getNumShownEntries() - 1);
    // The preset was picked as the last row under "#loose", which is number 299, since 299 leaves
    // 2 when divided by 3. It is also the last of all 300, so after the filter is cleared it
    // stands at the bottom of the list.
    list.setFilter ({});
    // This lies past the last possible position, and the viewport stops at the end, where the last
    // row is in view.
    viewport.setViewPosition (0, list.getHeight());
    renamed.setProperty (MediaEntry::nameId, "Clap", nullptr);
    tilesShowTheirPresets ("renamed");
    list.setFilter ("clap");
    EXPECT_EQ (shownNames (list), juce::StringArray ("Clap"));

    // Not one tile was deleted on the way.
    for (auto& tile : first)
        EXPECT_NE (tile.getComponent(), nullptr);
}
