/*
 * Tests the menu of the active part on two levels. Most tests build only its content over a set of
 * trees, with counters in place of the functions that close the menu or open a further dialog. The
 * last one runs the real dialogs in a ViewController to see what remains on the view stack.
 * Changes are written to the trees, partly from a worker thread, and the results are read after
 * the message queue has been drained.
 */
#include "support/PartDialogsTestSupport.h"

#include "support/DialogTestSupport.h"
#include "support/MessageLoopWait.h"
#include "ui/settings/AudioSettingsDialog.h"
#include "ui/settings/PartSettingsDialog.h"
#include "ui/settings/PartSettingsDialogContent.h"
#include "ui/settings/QuantizationSettingsDialog.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using P = LumoDeviceProperties;

/** The menu over the trees, with the loop of the active part recorded or not. */
struct PartMenu
{
    // The checksum goes into all four loops before the content is built, so whichever part is
    // active starts from the same loop state. The callbacks hold this pointer, so the object must
    // not be moved.
    explicit PartMenu (int part, const juce::String& crc = "ffffffff", int width = 975) : trees (part)
    {
        for (auto& loop : { &trees.state.drumsLoopData, &trees.state.bassLoopData, &trees.state.chordsLoopData,
                            &trees.state.leadLoopData })
            loop->valueTree.setProperty (LumoLoopData::EventDataCrcPropertyId, crc, nullptr);
        content = std::make_unique<PartSettingsDialogContent> (
            [this] { ++trees.closes; }, juce::ValueTree ("ViewProperties"), trees.persistent, trees.runtime,
            [this] { ++quantizationOpened; }, [this] { ++audioOpened; });
        content->setBounds (0, 0, width, 665);
    }

    PartDialogTrees trees;
    int quantizationOpened = 0, audioOpened = 0;
    // Declared last so that it is destroyed first, while the trees and counters that it uses still
    // exist.
    std::unique_ptr<PartSettingsDialogContent> content;
};

TEST (PartSettingsDialog, RowsNameTheCapturedPartAndTheClearRowFollowsTheLoop)
{
    struct Case
    {
        int part;
        const char* crc;
        const char* quantization;
        const char* settings;
        const char* clear;
        bool clearShown;
    };
    // A checksum of ffffffff, in either letter case, means that no loop is recorded, while "0"
    // counts as a recorded one. Parts without a name of their own still get complete texts: -1
    // reads "Invalid" and 4 reads "Mixer".
    const Case cases[] = {
        { LumoMode::Chords, "1a2b3c4d", "Chord Quantization", "Chord Settings", "Clear Chord Loop", true },
        { LumoMode::Bass, "FFFFFFFF", "Bass Quantization", "Bass Settings", "Clear Bass Loop", false },
        { -1, "0", "Invalid Quantization", "Invalid Settings", "Clear Invalid Loop", true },
        { 4, "ffffffff", "Mixer Quantization", "Mixer Settings", "Clear Mixer Loop", false },
    };
    for (const auto& c : cases)
    {
        PartMenu menu (c.part, c.crc);
        EXPECT_EQ (menu.content->quantizationButton.getButtonText(), c.quantization);
        EXPECT_EQ (menu.content->audioSettingsButton.getButtonText(), c.settings);
        EXPECT_EQ (menu.content->clearLoopButton.getButtonText(), c.clear);
        EXPECT_EQ (menu.content->clearLoopButton.isVisible(), c.clearShown) << c.crc;
        // The clear row accounts for 249 - 186 = 63 pixels. The panel's bottom stays at 665 - 133
        // = 532, so the panel grows upwards when the row appears.
        EXPECT_EQ (menu.content->getOpaqueBounds().getHeight(), c.clearShown ? 249.0f : 186.0f) << c.crc;
        EXPECT_EQ (menu.content->getOpaqueBounds().getBottom(), 665.0f - 133.0f);
    }

    PartMenu menu (LumoMode::Lead);
    // The menu was built with ffffffff, so the row is hidden until this change arrives. The top
    // then lies at 665 - 133 - 249 = 283.
    menu.trees.state.leadLoopData.setEventDataCrc (0x1234u);
    drainMessages();
    EXPECT_TRUE (menu.content->clearLoopButton.isVisible());
    EXPECT_EQ (menu.content->getOpaqueBounds().getY(), 665.0f - 133.0f - 249.0f);
    const int right = (int) menu.content->getOpaqueBounds().getRight();
    // 472 + 60 = 532, so the close button ends level with the panel's bottom and right edges.
    EXPECT_EQ (menu.content->getCloseButton().getBounds(), juce::Rectangle<int> (right - 60, 472, 60, 60));
}

TEST (PartSettingsDialog, PanelSpanFollowsTheCentredColumn)
{
    // The panel is 200 wide in both cases, but its distance from the centre is not fixed: its left
    // edge is 65 right of the middle at width 600 and 75 at width 1000.
    const std::tuple<int, float, float> widths[] = { { 600, 365.0f, 565.0f }, { 1000, 575.0f, 775.0f } };
    for (const auto& [width, left, right] : widths)
    {
        PartMenu menu (LumoMode::Bass, "ffffffff", width);
        EXPECT_EQ (menu.content->getOpaqueBounds().getX(), left) << width;
        EXPECT_EQ (menu.content->getOpaqueBounds().getRight(), right) << width;
    }
}

TEST (PartSettingsDialog, ClosesOnceOnADisconnectOrAPartChangeFromAWorker)
{
    struct Case
    {
        const char* what;
        std::function<void (PartDialogTrees&)> write;
        bool closes;
    };
    // The first three cases change a value the menu depends on. The last two only announce a
    // property again with its old value, which must not close anything, so the menu has to compare
    // values and not just react to a notice.
    const Case cases[] = {
        { "disconnect", [] (PartDialogTrees& t) { t.link.setConnectionStatus (CommProperties::NotConnected, true); },
          true },
        { "dfu", [] (PartDialogTrees& t) { t.link.setValue (2, CommProperties::ConnectionStatusPropertyId, true); },
          true },
        { "other part", [] (PartDialogTrees& t) { t.state.setValue (3, P::ActiveModePropertyId, true); }, true },
        { "connected again",
          [] (PartDialogTrees& t)
          {
              // Copying a ValueTree copies the handle and not the data, so the message reaches
              // those who listen to the same node.
              juce::ValueTree tree = t.link.valueTree;
              tree.sendPropertyChangeMessage (CommProperties::ConnectionStatusPropertyId);
          },
          false },
        { "same part",
          [] (PartDialogTrees& t)
          {
              juce::ValueTree tree = t.state.valueTree;
              tree.sendPropertyChangeMessage (P::ActiveModePropertyId);
          },
          false },
    };
    for (const auto& c : cases)
    {
        PartMenu menu (LumoMode::Bass);
        std::thread worker (
            [&]
            {
                // The write is made twice before the message thread gets to run, and still no more
                // than one close may come of it.
                c.write (menu.trees);
                c.write (menu.trees);
            });
        worker.join();
        drainMessages();
        EXPECT_EQ (menu.trees.closes, c.closes ? 1 : 0) << c.what;

        menu.content->getCloseButton().onClick(); // a later trigger of another kind closes nothing more
        // Where the change closed the menu the count stays at 1. In the two cases that did not,
        // this click is the first close and takes it from 0 to 1.
        EXPECT_EQ (menu.trees.closes, 1) << c.what;
    }
}

TEST (PartSettingsDialog, RowsOpenTheDialogsAndClearTogglesTheEraseTriggerThenCloses)
{
    // Any checksum but ffffffff will do here, so that the loop counts as recorded.
    PartMenu menu (LumoMode::Drums, "00000001");
    int erases = 0;
    // A second record on the same runtime tree stands in for the receiver of the erase command. It
    // hears the trigger only as a listener on its own handle.
    P commandLayer (P::LumoDevicePropertiesId);
    commandLayer.wrap (menu.trees.runtime);
    commandLayer.onTriggerEraseActiveLoop = [&] { ++erases; };
    commandLayer.valueTree.addListener (&commandLayer);

    // Calling onClick directly runs the handler at once, so no messages need to be drained before
    // the counts are read.
    menu.content->quantizationButton.onClick();
    menu.content->audioSettingsButton.onClick();
    EXPECT_EQ (menu.quantizationOpened, 1);
    EXPECT_EQ (menu.audioOpened, 1);
    // Opening a further dialog leaves the menu open beneath it.
    EXPECT_EQ (menu.trees.closes, 0);

    menu.content->clearLoopButton.onClick();
    EXPECT_EQ (erases, 1);
    EXPECT_EQ (menu.trees.closes, 1);
    commandLayer.valueTree.removeListener (&commandLayer);
}
TEST (PartSettingsDialog, ClosingOnItsOwnTakesTheDialogItOpenedAlongAndNothingElse)
{
    struct Case
    {
        const char* what;
        bool audio; // which row's dialog is open above the menu
        std::function<void (PartDialogTrees&)> write;
    };
    // Both kinds of dialog are combined with both reasons for closing, since the menu must take
    // along whichever one lies above it.
    const Case cases[] = {
        { "quantization, part change", false,
          [] (PartDialogTrees& t) { t.state.setValue (3, P::ActiveModePropertyId, true); } },
        { "audio settings, part change", true,
          [] (PartDialogTrees& t) { t.state.setValue (3, P::ActiveModePropertyId, true); } },
        { "quantization, disconnect", false,
          [] (PartDialogTrees& t) { t.link.setConnectionStatus (CommProperties::NotConnected, true); } },
        { "audio settings, disconnect", true,
          [] (PartDialogTrees& t) { t.link.setConnectionStatus (CommProperties::NotConnected, true); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The trees are declared before the controller, so the views are destroyed before the data
        // they show.
        PartDialogTrees trees (LumoMode::Bass);
        ViewController controller;
        DialogTestSupport::prepare (controller);
        controller.persistentDeviceTree = trees.persistent;
        controller.runtimeDeviceTree = trees.runtime;
        // Each maker returns a pointer to its own dialog type. The explicit return type converts
        // it to the base pointer that the controller expects.
        const auto add = [&controller] (const juce::String& name, auto make)
        {
            controller.registerView (
                name, [make] (auto& v, auto& p, auto& r) -> std::unique_ptr<BrenvikView> { return make (v, p, r); });
        };
        add (PartSettingsDialog::BrenvikViewName,
             [] (auto& v, auto& p, auto& r) { return std::make_unique<PartSettingsDialog> (v, p, r); });
        add (QuantizationSettingsDialog::BrenvikViewName,
             [] (auto& v, auto& p, auto& r) { return std::make_unique<QuantizationSettingsDialog> (v, p, r); });
        add (AudioSettingsDialog::BrenvikViewName,
             [] (auto& v, auto& p, auto& r) { return std::make_unique<AudioSettingsDialog> (v, p, r); });

        controller.navigateHome ("Slider");
        controller.navigateTo (
            BrenvikViewProperties (PartSettingsDialog::BrenvikViewName, TransitionProperty::easeBottom, true)
                .valueTree);
        DialogTestSupport::settle (controller);
        // The cast also proves that the menu itself is on top before its buttons are used.
        auto* menu = dynamic_cast<PartSettingsDialog*> (controller.getTopView());
        ASSERT_NE (menu, nullptr);
        auto* content = dynamic_cast<PartSettingsDialogContent*> (menu->getDialogContent());
        (c.audio ? content->audioSettingsButton : content->quantizationButton).onClick();
        DialogTestSupport::settle (controller);
        const auto sub = c.audio ? AudioSettingsDialog::BrenvikViewName : QuantizationSettingsDialog::BrenvikViewName;
        // The closing is only worth testing with all three levels present: page, menu and the
        // dialog opened from it.
        ASSERT_EQ (DialogTestSupport::stackNames (controller),
                   juce::StringArray (juce::String ("Slider"), PartSettingsDialog::BrenvikViewName, sub));

        c.write (trees);
        DialogTestSupport::settle (controller);
        EXPECT_EQ (DialogTestSupport::stackNames (controller), juce::StringArray ("Slider"));
        EXPECT_TRUE (controller.getTopView()->isVisible());
        // A view that had left the stack but was still a child of the controller would make this
        // 2.
        EXPECT_EQ (controller.getNumChildComponents(), 1);
    }
}
} // namespace
