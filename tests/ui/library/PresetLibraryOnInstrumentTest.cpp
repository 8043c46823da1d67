// The preset screen over the whole second-generation road: the device
// instance connects to the simulated instrument on a pseudo-terminal, lists
// its folders into the library, and the screen shows and deletes what came.
#include "support/PresetTestSupport.h"
#include "support/SimulatedInstrumentRig.h"
#include "ui/library/DeleteDialogContent.h"
#include "ui/library/PresetLibraryTile.h"

#include <gtest/gtest.h>

using namespace PresetTestSupport;

namespace
{
// The counts taken from the log match this text exactly, so a changed log wording makes the waits
// in SetUp run out.
const juce::String logPrefix ("(PavonaDeviceInstance) -> ");

struct Preset
{
    const char* folder;
    const char* name;
    int id;
};

// The order matters: the delete test takes index 1 as DeepBass, the preset it deletes, and index 2
// as SubBass, the one that must stay. SetUp waits for five presets, the length of this table, so a
// new row needs that number raised too.
const Preset instrumentPresets[] = {
    { "/Presets/Drum", "KickKit", 1 },  { "/Presets/Bass", "DeepBass", 2 }, { "/Presets/Bass", "SubBass", 3 },
    { "/Presets/Chord", "WarmPad", 4 }, { "/Presets/Lead", "Glass", 5 },
};

// Pads the id with zeros to 32 digits, the length of a juce::Uuid written as plain text. DeepBass
// with id 2 becomes "DeepBass_", then 31 zeros and a 2, then ".nuvrapreset".
std::string fileNameOf (const Preset& p)
{
    return (juce::String (p.name) + "_" + juce::String::formatted ("%032d", p.id) + ".nuvrapreset").toStdString();
}

struct PresetsOnInstrument : ::testing::Test, SimulatedInstrumentRig
{
    // The files are put on the instrument before the device starts, so the first listing already
    // finds them. The views come last, over a library that has been filled. A failed ASSERT here
    // skips the test body, but TearDown still runs.
    void SetUp() override
    {
        for (const auto& p : instrumentPresets)
        {
            files.addFolder (p.folder);
            files.addFile (p.folder, fileNameOf (p), { 'p', (uint8_t) p.id });
        }
        ASSERT_TRUE (prepareInstrumentAndDevice());
        device->start();
        library.wrap (device->runtimeDeviceTree);
        ASSERT_TRUE (MessageLoopWait::until ([&] { return presetCount() >= 5; }, 30000)) << log.text();
        // The first counter line is waited for here so that the delete test can tell a second one
        // from it.
        ASSERT_TRUE (MessageLoopWait::until (
            [&] { return log.count (logPrefix + "got preset dir write counter: ") >= 1; }, 30000));
        MessageLoopWait::pumpFor (500);
        preparePresetViews (controller, device->persistentDeviceTree, device->runtimeDeviceTree);
        controller.navigateHome (PresetLibraryView::BrenvikViewName);
        settle (controller);
    }

    // The preset screen is left while the device whose trees it was given still exists; only then
    // is the device destroyed. The controller member itself lives on until after this.
    void TearDown() override
    {
        controller.navigateHome ("none");
        device.reset();
    }

    // Adds up the presets of all part lists, so the wait in SetUp does not depend on which folder
    // is listed first.
    int presetCount()
    {
        int n = 0;
        for (const auto& list : library.valueTree)
            n += list.getNumChildren();
        return n;
    }

    // Takes the bottom of the view stack, which is the home view. The cast is not checked, so this
    // may be called only while the preset screen is home.
    PresetLibraryView& view() { return *dynamic_cast<PresetLibraryView*> (controller.getViewStack().front().get()); }

    /** Waits until the page shows these names: under a slow build the
        listing's last entries and their tiles can arrive after a settle. */
    bool waitForNames (const juce::StringArray& names)
    {
        return MessageLoopWait::until (
            [&]
            {
                settle (controller);
                return shownNames() == names;
            },
            20000);
    }

    // Reads the labels of the tiles, not the entries behind them, so an entry that has no tile yet
    // is left out and the caller's wait goes on. Without a shown list the result is empty.
    juce::StringArray shownNames()
    {
        juce::StringArray names;
        auto* list = view().getLibraryTileList();
        for (int i = 0; list != nullptr && i < list->getNumShownEntries(); ++i)
            if (auto* tile = list->getTileForShownEntry (i))
                names.add (tile->nameLabel.getText());
        return names;
    }

    PresetLibrary library;
    ViewController controller;
};
} // namespace

TEST_F (PresetsOnInstrument, EachPartsPageShowsTheInstrumentsPresetsByName)
{
    struct Page
    {
        LumoMode::ModeId part;
        const char* title;
        juce::StringArray names;
    };
    const Page pages[] = { { LumoMode::Drums, "Drum Presets", { "KickKit" } },
                           { LumoMode::Bass, "Bass Presets", { "DeepBass", "SubBass" } },
                           { LumoMode::Chords, "Chord Presets", { "WarmPad" } },
                           { LumoMode::Lead, "Lead Presets", { "Glass" } } };
    for (const auto& page : pages)
    {
        // juce posts a triggered click as a message, so the title may be read only after the
        // settle that follows.
        view().getContent (page.part)->modeButton.triggerClick();
        settle (controller);
        EXPECT_EQ (view().titleLabel.getText(), page.title);
        EXPECT_TRUE (waitForNames (page.names)) << page.title << ": " << shownNames().joinIntoString (", ");
        auto* tile = dynamic_cast<PresetLibraryTile*> (view().getLibraryTileList()->getTileForShownEntry (0));
        ASSERT_NE (tile, nullptr);
        // Refreshes by hand, since a tile otherwise waits for its timer before it takes in a
        // changed location.
        tile->refresh();
        EXPECT_TRUE (tile->getSwatchButton()->isOnDevice) << page.title;
        EXPECT_FALSE (tile->getSwatchButton()->isLocal) << page.title;
    }
}

TEST_F (PresetsOnInstrument, DeletingAnInstrumentPresetRemovesItEverywhereAndListsNothingAgain)
{
    view().getContent (LumoMode::Bass)->modeButton.triggerClick();
    settle (controller);
    ASSERT_TRUE (waitForNames ({ "DeepBass", "SubBass" })) << shownNames().joinIntoString (", ");
    // The entry and its uuid are taken before the delete, because afterwards row 0 belongs to
    // SubBass.
    const auto preset = view().getLibraryTileList()->getShownEntry (0);
    const juce::Uuid uuid (preset[MediaEntry::uuidId].toString());
    const int listingsBefore = log.count (logPrefix + "file listing for ");

    // The dialog content is built directly and never shown. Its OK handler is called as a click
    // would call it, and the two callbacks do nothing.
    DeleteDialogContent card (
        DeleteDialog::createKVP (MediaEntry (preset)), device->persistentDeviceTree, device->runtimeDeviceTree, [] {},
        [] {});
    card.getOkButton().onClick();
    settle (controller);
    EXPECT_TRUE (waitForNames ({ "SubBass" })) << shownNames().joinIntoString (", ");
    EXPECT_FALSE (device->presetLocations.getEntry (uuid).isValid());

    // The file goes over the link, later than the row on the screen may, so it gets a wait of its
    // own.
    ASSERT_TRUE (MessageLoopWait::until (
        [&] { return ! files.getFile ("/Presets/Bass", fileNameOf (instrumentPresets[1])).has_value(); }, 20000));
    ASSERT_TRUE (
        MessageLoopWait::until ([&] { return log.count (logPrefix + "got preset dir write counter: ") >= 2; }, 20000))
        << log.text();
    // After the second counter line this leaves 1.5 seconds for a new folder listing to reach the
    // log. Compared at once, the two counts could be equal only because nothing had happened yet.
    MessageLoopWait::pumpFor (1500);
    EXPECT_EQ (log.count (logPrefix + "file listing for "), listingsBefore) << log.text();
    EXPECT_FALSE (library.getPreset (uuid).isValid());
    // SubBass lies in the same folder, so its file shows that the delete took one file and not the
    // folder.
    EXPECT_TRUE (files.getFile ("/Presets/Bass", fileNameOf (instrumentPresets[2])).has_value());
}
