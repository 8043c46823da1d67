/*
 * Runs the save dialog in a ViewController above a page "A", which itself lies above "Slider", so
 * the page that shows afterwards tells how many steps back were taken. The opener's texts and
 * functions travel to the dialog in a context inside the view's tree, and the typed name comes
 * back through the same context. Part choice and connection go through the device trees instead.
 * The opener's functions log their calls, and the tests compare that log.
 */
#include "support/PartDialogsTestSupport.h"

#include "support/DialogTestSupport.h"
#include "ui/settings/SavePresetDialog.h"
#include "ui/settings/SavePresetDialogContent.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using P = LumoDeviceProperties;

/** The dialog opened over a home screen as the sample page opens it, with
    the opener's three functions recording their calls. */
struct SavePresetScreen
{
    // The callbacks hold this pointer, so a screen must stay where it was built.
    explicit SavePresetScreen (int activePart, bool withPreview = true) : trees (activePart)
    {
        DialogTestSupport::prepare (controller);
        controller.persistentDeviceTree = trees.persistent;
        controller.runtimeDeviceTree = trees.runtime;
        controller.registerView (SavePresetDialog::BrenvikViewName,
                                 [] (const juce::ValueTree& p, const juce::ValueTree& a,
                                     const juce::ValueTree& b) -> std::unique_ptr<BrenvikView>
                                 { return std::make_unique<SavePresetDialog> (p, a, b); });
        controller.navigateHome ("Slider");
        DialogTestSupport::open (controller, "A");

        BrenvikViewProperties view (SavePresetDialog::BrenvikViewName, TransitionProperty::noTransition, true);
        view.setNavigateOut (NavigateOutProperty::goBackOnce, true);
        // Two steps back would end on "Slider". The test for Cancel expects "A", so the dialog
        // must go back just once in spite of this setting.
        view.setNavigateOutFromCancel (NavigateOutProperty::goBackTwice, true);
        SavePresetDialogContext context;
        context.wrapOrCreate (view.valueTree);
        context.setTitle ("Save Preset");
        context.setDescription ("Kick_");
        context.setOkButtonText ("SAVE");
        // The entries are locals of the constructor, but their functions are called after it has
        // returned, so the context has to keep them reachable.
        CallableRegistry::Entry ok (
            [this]
            {
                calls.add ("ok");
                // The name is read at the moment of the call, which shows whether the dialog had
                // stored it before it ran the opener's function.
                nameAtOk = contextTree[OkCancelDialogContext::DescriptionPropertyId].toString();
            });
        CallableRegistry::Entry cancel ([this] { calls.add ("cancel"); });
        SavePresetDialogContext::PreviewEntry preview ([this] (bool on) { calls.add (on ? "play" : "stop"); });
        context.setOkFunction (ok);
        context.setCancelFunction (cancel);
        if (withPreview)
            context.setPreviewFunction (preview);
        contextTree = context.valueTree;
        // The context must be complete by now, because the dialog is created from this tree.
        controller.navigateTo (view.valueTree);
        DialogTestSupport::settle (controller);
    }

    // Valid only while the dialog is the top view, as neither cast is checked. The reference must
    // not be used once the dialog has closed.
    SavePresetDialogContent& content()
    {
        auto* dialog = dynamic_cast<SavePresetDialog*> (controller.getTopView());
        return *dynamic_cast<SavePresetDialogContent*> (dialog->getDialogContent());
    }

    // Reads the tree and not the dialog, so it shows what was really written for the instrument.
    int activeMode() const { return (int) trees.state.valueTree[P::ActiveModePropertyId]; }
    bool on (int part) { return content().partButtons[part]->getToggleState(); }

    PartDialogTrees trees;
    ViewController controller;
    juce::ValueTree contextTree;
    juce::StringArray calls;
    juce::String nameAtOk;
};

TEST (SavePresetDialog, KeepsThePartOffDrumsAndChoosesAmongBassChordsAndLead)
{
    SavePresetScreen drums (LumoMode::Drums);
    // Opening the dialog on Drums is enough to write Bass, 1, to the tree.
    EXPECT_EQ (drums.activeMode(), 1);
    EXPECT_TRUE (drums.on (LumoMode::Bass));
    // The Drums button exists, so the array can be indexed by part, but it has no parent and is
    // never seen.
    EXPECT_EQ (drums.content().partButtons[LumoMode::Drums]->getParentComponent(), nullptr);

    SavePresetScreen lead (LumoMode::Lead);
    EXPECT_EQ (lead.activeMode(), 3);
    EXPECT_TRUE (lead.on (LumoMode::Lead));

    lead.trees.state.setValue (0, P::ActiveModePropertyId, true); // the instrument moves to Drums
    drainMessages();
    // A move to Drums while the dialog is open is answered with Bass as well, not with the Lead
    // that was chosen before.
    EXPECT_EQ (lead.activeMode(), 1);
    EXPECT_TRUE (lead.on (LumoMode::Bass));
    EXPECT_FALSE (lead.on (LumoMode::Lead));
}

TEST (SavePresetDialog, NameGoesToTheDescriptionAndPreviewRunsWhileHeld)
{
    SavePresetScreen screen (LumoMode::Bass);
    auto& editor = screen.content().nameEditor;
    EXPECT_EQ (editor.getText(), "Kick_");
    editor.setText ("Kick_Deep", true);
    drainMessages(); // the editor announces its change asynchronously
    EXPECT_EQ (screen.contextTree[OkCancelDialogContext::DescriptionPropertyId].toString(), "Kick_Deep");

    auto& preview = screen.content().previewButton;
    // Only the pressed state starts the preview. Each change to another state reports a stop, so
    // going to normal and then to over gives two, and the opener must accept a repeated stop.
    preview.setState (juce::Button::buttonDown);
    preview.setState (juce::Button::buttonNormal);
    preview.setState (juce::Button::buttonOver);
    EXPECT_EQ (screen.calls.joinIntoString (","), "play,stop,stop");

    SavePresetScreen silent (LumoMode::Bass, false);
    // Without a preview function the button can still be pressed and simply does nothing.
    silent.content().previewButton.setState (juce::Button::buttonDown);
    EXPECT_TRUE (silent.calls.isEmpty());
}

TEST (SavePresetDialog, SaveRightAfterTypingSavesTheTypedName)
{
    // The editor's change notice has not arrived yet when SAVE is clicked.
    SavePresetScreen screen (LumoMode::Bass);
    screen.content().nameEditor.setText ("Kick", true);
    // The queue is deliberately not drained before this call, so the dialog has to fetch the text
    // from the editor itself before it runs the OK function.
    screen.content().getOkButton().onClick();
    EXPECT_EQ (screen.nameAtOk, "Kick");
}

TEST (SavePresetDialog, OkAndCancelRunTheOpenersFunctionAndCancelGoesBackOnce)
{
    struct Case
    {
        const char* which;
        const char* calls;
    };
    // A release outside the panel closes the dialog just as the buttons do, but calls neither
    // function.
    for (const auto& c : { Case { "ok", "ok" }, Case { "cancel", "cancel" }, Case { "outside", "" } })
    {
        SavePresetScreen screen (LumoMode::Bass);
        auto& content = screen.content();
        if (juce::String (c.which) == "ok")
            content.getOkButton().onClick();
        else if (juce::String (c.which) == "cancel")
            content.getCancelButton().onClick();
        else
            content.mouseUp (DialogTestSupport::mouseUpAt (content, 1.0f, 1.0f));
        DialogTestSupport::settle (screen.controller);
        EXPECT_EQ (screen.calls.joinIntoString (","), c.calls) << c.which;
        EXPECT_EQ (DialogTestSupport::topName (screen.controller), "A") << c.which;
    }
}

TEST (SavePresetDialog, PartButtonsFollowTheConnection)
{
    SavePresetScreen screen (LumoMode::Chords);
    // Setting the state does not make JUCE send a click, so the choice of part has to follow from
    // the button's change of state.
    auto press = [&] (int part)
    {
        screen.content().partButtons[part]->setState (juce::Button::buttonDown);
        screen.content().partButtons[part]->setState (juce::Button::buttonNormal);
        drainMessages();
    };
    press (LumoMode::Lead);
    EXPECT_EQ (screen.activeMode(), 3);
    EXPECT_TRUE (screen.on (LumoMode::Lead));
    EXPECT_FALSE (screen.on (LumoMode::Chords));
    int writes = 0;
    P commandLayer (P::LumoDevicePropertiesId);
    commandLayer.wrap (screen.trees.runtime);
    // Counts writes of the active part on the shared tree. It is attached after the first press,
    // so only the repeated one could be counted.
    commandLayer.onActiveMode = [&] (LumoMode::ModeId) { ++writes; };
    commandLayer.valueTree.addListener (&commandLayer);
    press (LumoMode::Lead); // already on: writes nothing
    EXPECT_EQ (writes, 0);
    commandLayer.valueTree.removeListener (&commandLayer);

    // The connection is lost on another thread, so the buttons are checked only after the queue
    // has been drained.
    std::thread link ([&] { screen.trees.link.setConnectionStatus (CommProperties::NotConnected, true); });
    link.join();
    drainMessages();
    // Counts from Bass to Lead, 1 to 3, because the Drums button is not part of the dialog.
    for (int part = LumoMode::Bass; part <= LumoMode::Lead; ++part)
        EXPECT_FALSE (screen.content().partButtons[part]->isEnabled()) << part;

    screen.trees.link.setConnectionStatus (CommProperties::Connected, true);
    drainMessages();
    EXPECT_TRUE (screen.content().partButtons[LumoMode::Bass]->isEnabled());
}
} // namespace
