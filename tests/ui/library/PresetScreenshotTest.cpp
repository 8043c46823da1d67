/*
 * Builds a bass preset list with mixed local and instrument copies, shows the real library view in
 * a window on an X display, and walks from page to action sheet to delete dialog. Each stage is
 * settled and then saved as an image under "presets". The checks run on the way: one pixel of the
 * page, the sheet's button count and the stack of view names. The stages depend on each other,
 * since every dialog is opened from the one before.
 */
#include "support/LibraryTestSupport.h"
#include "support/PresetTestSupport.h"
#include "support/X11TestDisplay.h"
#include "ui/library/PresetLibraryTile.h"
#include "ui/library/PresetLibraryTileListActionsDialogContent.h"

#include <gtest/gtest.h>

using namespace PresetTestSupport;

namespace
{
juce::Image shoot (const juce::String& name, juce::Component& c)
{
    auto image = c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
    LibraryTestSupport::writeScreenshot ("presets", name, image);
    return image;
}
} // namespace

TEST (PresetScreenshots, PageSheetAndDeleteDialog)
{
    // Without a display no window can be made, so the test stops here with a hint on how to run
    // it.
    ASSERT_TRUE (X11TestDisplay::internWindowManagerAtoms()) << "needs an X display (run under xvfb-run)";
    X11TestDisplay::ignoreErrorsForTheWholeProcess();

    PresetTrees t;
    const char* names[] = { "Deep Bass", "Rubber Sub", "Acid Line",  "Warm Pluck", "Night Drive",
                            "Wobble",    "Round Low",  "Fat Square", "Glass Bass", "Slap" };
    std::vector<juce::ValueTree> presets;
    for (int i = 0; i < 10; ++i)
    {
        presets.push_back (t.addPreset (LumoMode::Bass, names[i], i % 4 == 0));
        // The two conditions mix the cases: indices 0, 2, 6 and 8 get both copies, 4 only the
        // local one, 3, 5 and 9 only the instrument's, 1 and 7 none.
        if (i % 2 == 0)
            t.placeLocally (presets.back(), 5);
        if (i % 3 != 1)
            t.placeOnInstrument (presets.back(), "/Presets/Bass", i == 3 ? 6 : 5);
    }
    juce::ValueTree current (PresetEntry::PresetEntryId);
    current.setProperty (PresetEntry::modeId, "Bass", nullptr).setProperty (MediaEntry::nameId, "Rubber Sub", nullptr);
    t.device.runtime.appendChild (current, nullptr);
    t.device.state.setValue ((int) LumoMode::Bass, LumoDeviceProperties::ActiveModePropertyId, false);

    ViewController controller;
    preparePresetViews (controller, t.persistent, t.device.runtime);
    controller.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    controller.setVisible (true);
    controller.navigateHome (PresetLibraryView::BrenvikViewName);
    settle (controller);
    auto* view = dynamic_cast<PresetLibraryView*> (controller.getTopView());
    ASSERT_NE (view, nullptr);
    view->getActiveContent()->tileList.setFilter ({});
    settle (controller);

    const auto page = shoot ("page", controller);
    auto* selected = view->getActiveContent()->tileList.getTileForShownEntry (1);
    ASSERT_NE (selected, nullptr);
    // Subtracting the controller's screen position turns the tile's into snapshot coordinates,
    // which match one to one because the image is taken at scale 1.
    const auto below = selected->getScreenPosition() - controller.getScreenPosition() + juce::Point<int> (160, 200);
    EXPECT_EQ (page.getPixelAt (below.x, below.y), juce::Colour (0xff1ebeff));

    // The sheet of the preset whose two copies differ: four rows.
    auto* differing = view->getActiveContent()->tileList.getTileForShownEntry (3);
    ASSERT_NE (differing, nullptr);
    LibraryTestSupport::click (differing->moreButton);
    settle (controller);
    auto* sheet = dynamic_cast<PresetLibraryTileListActionsDialogContent*> (
        dynamic_cast<BrenvikDialog*> (controller.getTopView())->getDialogContent());
    ASSERT_NE (sheet, nullptr);
    EXPECT_EQ (sheet->getNumButtons(), 4);
    shoot ("sheet", controller);

    sheet->deleteButton.onClick();
    settle (controller);
    // The sheet stays on the stack beneath the delete dialog.
    EXPECT_EQ (stackNames (controller).joinIntoString (","), "PRESETS,Preset List Actions,Delete Dialog");
    shoot ("delete-dialog", controller);
    controller.removeFromDesktop();
}
