/*
 * Puts a ViewController in a real desktop window, shows library pages made from demo entries and
 * writes pictures of them as PNG files. The fixture registers each page under a name. The test
 * navigates to a name, and settle steps the animation by hand and then runs the posted messages,
 * so that each picture shows a page at rest. Beside the pictures, a few pixels and entry counts
 * are checked. An X display is needed, and the X setup has to come before the fixture opens its
 * window.
 */
#include "support/LibraryTestSupport.h"
#include "support/MessageLoopWait.h"
#include "support/X11TestDisplay.h"
#include "ui/framework/BrenvikDialog.h"
#include "ui/framework/UiHelpers.h"
#include "ui/framework/ViewController.h"
#include "ui/library/LibraryGlyphs.h"
#include "ui/library/LibraryTileListActionsDialogContent.h"

#include <gtest/gtest.h>

#include <iostream>

using namespace LibraryTestSupport;

namespace
{
juce::ValueTree demoPresets()
{
    const char* names[] = { "Deep Bass", "Rubber Sub", "Acid Line",  "Warm Pluck", "Night Drive",
                            "Wobble",    "Round Low",  "Fat Square", "Glass Bass", "Slap" };
    juce::ValueTree list ("List");
    for (int i = 0; i < 10; ++i)
    {
        // The remainders mix the states across the tiles: entries 0, 3, 6 and 9 are read-only, the
        // even ones are local, and 1, 4 and 7 are not on the device. The selected one, "Rubber
        // Sub", is thus neither local nor on the device.
        auto preset = makeEntry (PresetEntry::PresetEntryId, names[i], { "bass" }, i % 3 == 0);
        preset.setProperty ("local", i % 2 == 0, nullptr);
        preset.setProperty ("onDevice", i % 3 != 1, nullptr);
        preset.setProperty ("selected", i == 1, nullptr);
        list.appendChild (preset, nullptr);
    }
    return list;
}

juce::ValueTree demoSongs()
{
    juce::ValueTree list ("List");
    for (auto* name : { "Morning Loop", "Late Train", "A Song With A Name Long Enough To Be Cut Short At The Edge",
                        "Bassline Study", "Four Parts", "Sketch 12" })
        list.appendChild (makeEntry (SongEntry::SongEntryId, name, { "demo" }), nullptr);
    return list;
}

/** An actions sheet with the rows a preset sheet shows. */
class DemoActionsSheet : public LibraryTileListActionsDialogContent
{
public:
    DemoActionsSheet (VoidFunction close, const juce::ValueTree& p, const juce::ValueTree& a, const juce::ValueTree& b)
        : LibraryTileListActionsDialogContent (std::move (close), p, a, b)
    {
        for (auto [button, text, glyph] : { std::tuple<TextButtonWithDrawableOnRight*, const char*, const char*> {
                                                &playButton, "Send to Lumo", "Glyphs/Load" },
                                            { &copyFromLumoButton, "Copy from Lumo", "Glyphs/Copy" },
                                            { &deleteButton, "Delete", "Glyphs/Delete" } })
        {
            // The details button is missing from this loop because the base class already gives it
            // its text. The click handlers are empty, as the sheet is only drawn.
            UiHelpers::setupButtonBase (*this, *button, text, [] {});
            button->setImages (&LibraryGlyphs::get (glyph));
            button->setEdgeIndent (2);
            // The line separates a row from the one below it, so the last row goes without.
            button->drawBottomLine = button != &deleteButton;
        }
        // Puts a disabled row in the picture beside the enabled ones.
        deleteButton.setEnabled (false);
    }

    // Has to stay equal to the number of components getButtons returns.
    int getNumButtons() const override { return 4; }
    juce::Array<juce::Component*> getButtons() override
    {
        return { &detailsButton, &playButton, &copyFromLumoButton, &deleteButton };
    }
    void goToMetaData() override {}
};

class DemoActionsDialog : public BrenvikDialog
{
public:
    DemoActionsDialog (const juce::ValueTree& p, const juce::ValueTree& a, const juce::ValueTree& b)
        : BrenvikDialog (p, a, b)
    {
        setDialogContent (std::make_unique<DemoActionsSheet> (extractNavigateOut(), p, a, b));
    }
};

// Runs the views without a live animation clock: nothing moves until settle steps the frames.
struct ScreenshotFixture
{
    ScreenshotFixture()
    {
        // A ValueTree is a handle to shared data, so what the pages write to this tree through the
        // controller can be read back from ui, as the search text is later.
        ui.wrapOrCreate (runtimeTree);
        controller.setSize (975, 665);
        controller.getAnimator().setManualFrameStep (true);
        controller.runtimeDeviceTree = runtimeTree;
        const auto presets = demoPresets();
        const auto songs = demoSongs();
        // The factory keeps its own handle to the presets, since it runs long after this
        // constructor has returned. The handle shares the data, so a page made a second time would
        // see the same entries, not fresh ones.
        controller.registerView (
            "PresetGrid",
            [presets] (auto& p, auto& a, auto& b) -> std::unique_ptr<BrenvikView>
            { return std::make_unique<DemoLibraryView<SwatchGridList>> (p, a, b, presets, "Bass Presets"); });
        controller.registerView ("SongRows",
                                 [songs] (auto& p, auto& a, auto& b) -> std::unique_ptr<BrenvikView> {
                                     return std::make_unique<DemoLibraryView<RowList>> (p, a, b, songs, "Song Library");
                                 });
        controller.registerView ("Actions",
                                 [] (auto& p, auto& a, auto& b) -> std::unique_ptr<BrenvikView>
                                 { return std::make_unique<DemoActionsDialog> (p, a, b); });
        controller.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        controller.setVisible (true);
    }

    // Takes the native window away while the controller is still whole.
    ~ScreenshotFixture() { controller.removeFromDesktop(); }

    template <typename View>
    View* show (const juce::String& name)
    {
        // The result is null when the top view is of another type, so callers check it before use.
        controller.navigateHome (name);
        settle();
        return dynamic_cast<View*> (controller.getTopView());
    }

    void settle()
    {
        // The limit lets an animation that never ends run into the checks instead of hanging the
        // run. Frames come first, so messages posted while stepping are handled too.
        for (int i = 0; i < 1000 && controller.getAnimator().isAnimating(); ++i)
            controller.getAnimator().stepFrame();
        MessageLoopWait::runPostedMessages (5000);
    }

    /** Writes the component's area (all of it by default) as a PNG. */
    juce::Image shoot (const juce::String& name, juce::Component& c, float scale = 1.0f, juce::Rectangle<int> area = {})
    {
        settle();
        // The area is in the component's own coordinates and the scale applies to the result: 500
        // by 118 at scale 2 gives an image of 1000 by 236 pixels.
        auto image = c.createComponentSnapshot (area.isEmpty() ? c.getLocalBounds() : area, true, scale);
        writeScreenshot ("library", name, image);
        return image;
    }

    // Declared first, so it is destroyed after the two members that refer to it.
    juce::ValueTree runtimeTree { "PavonaType" };
    UiProperties ui;
    ViewController controller;
};
} // namespace

TEST (LibraryScreenshots, RowsGridPresetTileSearchBoxAndPillsInTheHouseLook)
{
    ASSERT_TRUE (X11TestDisplay::internWindowManagerAtoms()) << "needs an X display (run under xvfb-run)";
    X11TestDisplay::ignoreErrorsForTheWholeProcess();
    ScreenshotFixture f;

    auto* grid = f.show<DemoLibraryView<SwatchGridList>> ("PresetGrid");
    ASSERT_NE (grid, nullptr);
    click (grid->madeByYouPill);
    // The second click takes back the first, so all ten presets are shown again.
    click (grid->madeByYouPill);
    const auto gridShot = f.shoot ("grid", f.controller);
    // Five columns of tiles, the selected second tile filled blue under its name.
    EXPECT_EQ (grid->list.getNumShownEntries(), 10);
    auto* selected = grid->list.getTileForShownEntry (1);
    ASSERT_NE (selected, nullptr);
    // The difference of the screen positions is the tile's place inside the controller. The
    // picture has scale 1, so this point is also the pixel to read.
    const auto below = selected->getScreenPosition() - f.controller.getScreenPosition() + juce::Point<int> (160, 200);
    EXPECT_EQ (gridShot.getPixelAt (below.x, below.y), juce::Colour (0xff1ebeff));

    auto* tile = grid->list.getTileForShownEntry (0);
    ASSERT_NE (tile, nullptr);
    f.shoot ("preset-tile", *tile, 2.0f);

    click (grid->devicePill);
    click (grid->offlinePill);
    f.shoot ("pills", f.controller, 2.0f, { 0, 0, 500, 118 });
    // Switches both pills off again, so that the search below is the only thing narrowing the
    // list.
    click (grid->devicePill);
    click (grid->offlinePill);

    click (grid->searchButton);
    // Passing true sends the change message, which arrives through the message loop, so settle has
    // to run before the results are read. The words match "Round Low" and "Slap".
    grid->searchEditor.setText ("#Round, slap", true);
    f.settle();
    EXPECT_EQ (f.ui.getSearchText(), "#Round, slap");
    f.shoot ("search-open", f.controller);
    EXPECT_EQ (grid->list.getNumShownEntries(), 2);

    f.controller.navigateTo (BrenvikViewProperties ("Actions", TransitionProperty::easeBottom, true).valueTree);
    const auto sheet = f.shoot ("actions-sheet", f.controller);
    // The panel in the dark panel colour, 200 wide at the right edge.
    EXPECT_EQ (sheet.getPixelAt (975 - 7 - 100, 665 / 2 + 10), juce::Colour (0xff323232));
    f.controller.goBack (false);

    auto* rows = f.show<DemoLibraryView<RowList>> ("SongRows");
    ASSERT_NE (rows, nullptr);
    f.shoot ("rows", f.controller);
    EXPECT_EQ (rows->list.getNumShownEntries(), 6);
}
