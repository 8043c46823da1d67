/*
 * Opens six settings dialogs one after the other above a "Slider" page in a real X11 window and
 * writes a picture of each. The fixture first fills the device and song trees with values worth
 * showing, then hands the trees to the controller, registers the views and puts the window on the
 * desktop. Each dialog then goes through open, which checks the view stack, and shoot. All but the
 * last are closed again, because open expects exactly two views on the stack.
 */
#include "support/PartDialogsTestSupport.h"
#include "support/ScreenshotFile.h"
#include "ui/framework/ViewFactoryOf.h"

#include "content/library/PresetEntry.h"
#include "content/records/TuningEntry.h"
#include "foundation/CallableRegistry.h"
#include "support/DeviceContentTrees.h"
#include "support/DialogTestSupport.h"
#include "support/X11TestDisplay.h"
#include "ui/library/SongEntryContext.h"
#include "ui/settings/AudioSettingsDialog.h"
#include "ui/settings/PartSettingsDialog.h"
#include "ui/settings/QuantizationSettingsDialog.h"
#include "ui/settings/SavePresetDialog.h"
#include "ui/settings/SavePresetDialogContext.h"
#include "ui/settings/TempoDialog.h"
#include "ui/settings/TuningDialog.h"

#include <gtest/gtest.h>

#include <iostream>

namespace
{
using P = LumoDeviceProperties;

// Ties a view name to the factory for its type. The name must be the one later passed to open,
// since navigation finds the view by it.
template <typename View>
void registerView (ViewController& controller, const juce::String& name)
{
    controller.registerView (name, viewFactoryOf<View>());
}

/** The part and song dialogs of a connected instrument in a real window on
    the X display, shot into build/screenshots/dialogs. */
struct PartDialogScreenshots
{
    PartDialogScreenshots()
    {
        // Part 1 is Bass, so the quantize mode and the loop checksum below belong to the part that
        // the dialogs show.
        device.state.setValue (1, P::ActiveModePropertyId, true);
        device.state.setQuantize (LumoMode::Bass, LumoQuantize::kQuantizeSnapToGrid);
        // A checksum other than ffffffff counts as a recorded loop, which brings up the menu's row
        // for clearing it.
        device.state.bassLoopData.setEventDataCrc (0x12345678u);
        device.state.setValue (1, P::MetronomeModePropertyId, true);
        song.valueTree.setProperty (SongEntry::tempoId, 96.0, nullptr);
        song.valueTree.getChildWithName (TuningEntry::TuningId).setProperty (TuningEntry::KeyPropertyId, "Eb", nullptr);
        // The song joins the runtime tree before the controller receives it, so the dialogs find
        // the tempo and key already in place.
        device.runtime.appendChild (song.valueTree, nullptr);

        DialogTestSupport::prepare (controller);
        controller.persistentDeviceTree = persistent;
        controller.runtimeDeviceTree = device.runtime;
        registerView<PartSettingsDialog> (controller, PartSettingsDialog::BrenvikViewName);
        registerView<QuantizationSettingsDialog> (controller, QuantizationSettingsDialog::BrenvikViewName);
        registerView<AudioSettingsDialog> (controller, AudioSettingsDialog::BrenvikViewName);
        registerView<TempoDialog> (controller, TempoDialog::BrenvikViewName);
        registerView<TuningDialog> (controller, TuningDialog::BrenvikViewName);
        registerView<SavePresetDialog> (controller, SavePresetDialog::BrenvikViewName);
        controller.navigateHome ("Slider");
        // isShowing() in open is true only for a component that is visible and has a window, so
        // both this call and the next are needed.
        controller.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        controller.setVisible (true);
    }

    // Takes the window down while the trees are still alive. The controller is also the last
    // member, so it is destroyed before the song and device.
    ~PartDialogScreenshots() { controller.removeFromDesktop(); }

    /** Opens the dialog the view names and checks that it is what shows,
        over the play page. */
    void open (const juce::ValueTree& view)
    {
        controller.navigateTo (view);
        DialogTestSupport::settle (controller);
        const auto name = view.getProperty (BrenvikViewProperties::ViewNamePropertyId).toString();
        EXPECT_EQ (DialogTestSupport::topName (controller), name);
        // A failed assertion leaves only this helper and not the calling test. It does keep
        // front() and the top view from being used on a stack of the wrong size.
        ASSERT_EQ (controller.getViewStack().size(), 2u) << name;
        EXPECT_EQ (controller.getViewStack().front()->viewProperties.getViewName(), "Slider") << name;
        EXPECT_TRUE (controller.getTopView()->isShowing()) << name;
    }

    void open (const juce::String& name)
    {
        // Without a transition the dialog is at its final place at once, so no picture catches it
        // halfway.
        open (BrenvikViewProperties (name, TransitionProperty::noTransition, true).valueTree);
    }

    /** Closes the dialog: the play page is left alone. */
    void closeTop()
    {
        controller.goBack (false);
        DialogTestSupport::settle (controller);
        EXPECT_EQ (controller.getViewStack().size(), 1u);
        EXPECT_EQ (DialogTestSupport::topName (controller), "Slider");
    }

    void shoot (const juce::String& name)
    {
        // Layout and posted updates must be finished first, because the snapshot paints the
        // components as they are at that moment, at scale 1.
        DialogTestSupport::settle (controller);
        drainMessages();
        auto image = controller.createComponentSnapshot (controller.getLocalBounds(), true, 1.0f);
        ScreenshotFile::write ("dialogs", name, image);
    }

    DeviceContentTrees::Device device { true };
    juce::ValueTree persistent { "PavonaType" };
    SongEntry song;
    ViewController controller;
};
} // namespace

TEST (PartDialogScreenshots, EachDialogOverThePlayPage)
{
    // Both X11 steps come before the fixture, whose constructor opens the window. Without a
    // display the test stops here.
    ASSERT_TRUE (X11TestDisplay::internWindowManagerAtoms()) << "needs an X display (run under xvfb-run)";
    X11TestDisplay::ignoreErrorsForTheWholeProcess();
    PartDialogScreenshots f;

    f.open (PartSettingsDialog::BrenvikViewName);
    f.shoot ("part-settings");
    f.closeTop();

    f.open (QuantizationSettingsDialog::BrenvikViewName);
    f.shoot ("quantization-settings");
    f.closeTop();

    f.open (AudioSettingsDialog::BrenvikViewName);
    f.shoot ("audio-settings");
    f.closeTop();

    // The tempo and key dialogs need to know which song they edit, so their views carry the song's
    // tree as context and cannot use the overload that takes just a name.
    f.open (SongEntryContext::getKvpWithSongEntryContext (TempoDialog::BrenvikViewName, {}, f.song.valueTree,
                                                          NavigateOutProperty::goBackOnce));
    f.shoot ("edit-tempo");
    f.closeTop();

    f.open (SongEntryContext::getKvpWithSongEntryContext (TuningDialog::BrenvikViewName, {}, f.song.valueTree,
                                                          NavigateOutProperty::goBackOnce));
    f.shoot ("edit-key");
    f.closeTop();

    BrenvikViewProperties save (SavePresetDialog::BrenvikViewName, TransitionProperty::noTransition, true);
    SavePresetDialogContext context;
    // The context is written into the view's own tree, which is all that open passes on, so it has
    // to be complete before the dialog is opened.
    context.wrapOrCreate (save.valueTree);
    context.setTitle ("Save Preset");
    context.setDescription ("Vocal_Chop_");
    context.setOkButtonText ("SAVE");
    // Nothing is pressed in this dialog, so empty functions are enough.
    CallableRegistry::Entry ok ([] {}), cancel ([] {});
    SavePresetDialogContext::PreviewEntry preview ([] (bool) {});
    context.setOkFunction (ok);
    context.setCancelFunction (cancel);
    context.setPreviewFunction (preview);
    f.open (save.valueTree);
    f.shoot ("save-preset");
}
