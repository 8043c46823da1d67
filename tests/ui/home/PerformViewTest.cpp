/*
 * Checks the play page from the outside: its geometry, connection marks, part buttons, sliding
 * settings row, dialogs and gesture listeners. The tests build a PlayRig, change its size or
 * device trees, and let home() navigate to the page and hand it back; the last test constructs
 * pages directly instead. After a click or a state change, settle() steps the controller's
 * transitions and runs the posted messages, and the results are read after that. Tables build a
 * fresh rig for their rows, so no state passes from one case to the next.
 */
#include "PlayPageTestSupport.h"
#include "device/link/MidiIo.h"
#include "support/LibraryTestSupport.h"

#include <gtest/gtest.h>

using namespace PlayPageTestSupport;
using Rect = juce::Rectangle<int>;

TEST (PerformView, LayoutAtTheWindowWidths)
{
    // The four widths show the rule: 70 pixels less than the window, up to 550. So 599 gives 529,
    // 620 gives exactly 550, and 975 stays at 550 with a margin of 212.5 on both sides.
    struct Row
    {
        int width, contentWidth;
    } rows[] = { { 599, 529 }, { 600, 530 }, { 620, 550 }, { 975, 550 } };
    for (const auto& row : rows)
    {
        PlayRig rig;
        // Sized before home(), so the page already has this width when it is handed back.
        rig.controller.setSize (row.width, 800);
        auto& view = rig.home<PerformView> ("PLAY");
        ASSERT_EQ (view.getWidth(), row.width);
        EXPECT_EQ (PerformView::contentWidthFor (row.width), row.contentWidth);

        // Part buttons and transport stay centred on the content width.
        const int x0 = juce::roundToInt ((row.width - row.contentWidth) / 2.0);
        EXPECT_EQ (view.getPartButton (0).getX(), x0) << row.width;
        // One pixel of slack takes up the rounding: at 975 the margin of 212.5 has to become a
        // whole number in x0.
        EXPECT_NEAR (view.getPartButton (3).getRight(), x0 + row.contentWidth, 1) << row.width;
        EXPECT_EQ (view.getTransport().getX(), x0) << row.width;
        EXPECT_NEAR (view.getTransport().getWidth(), 2.0 * row.contentWidth / 3.0, 0.5) << row.width;
        EXPECT_EQ (view.getPartSettingsButton().getX(), x0 + row.contentWidth - 54) << row.width;
    }

    PlayRig rig;
    auto& view = rig.home<PerformView> ("PLAY");
    EXPECT_EQ (view.getDeviceLabel().getText(), "Lumo 2");
    EXPECT_EQ (view.getDeviceLabel().getY(), 16);
    EXPECT_EQ (view.getHardwareSettingsButton().getBounds(), Rect (556, 16, 28, 24));
    // The USB label and the Bluetooth mark share one rectangle, so at most one of them may show.
    // It ends at 526 + 30 = 556, where the hardware button begins.
    EXPECT_EQ (view.getUsbLabel().getBounds(), Rect (526, 17, 30, 22));
    EXPECT_EQ (view.getBleConnected().getBounds(), Rect (526, 17, 30, 22));
    EXPECT_EQ (view.getShowSettingsRowButton().getX(), view.getDeviceLabel().getRight() + 6);
    // The part buttons share the 530 pixels from 35 to 565. Their left edges lie (530 - 56) / 3 =
    // 158 apart, hence 35, 193 and 509.
    EXPECT_EQ (view.getPartButton (0).getBounds(), Rect (35, 79, 56, 77));
    EXPECT_EQ (view.getPartButton (1).getBounds(), Rect (193, 79, 56, 77));
    EXPECT_EQ (view.getPartButton (3).getBounds(), Rect (509, 79, 56, 77));
    // Two thirds of 530 is 353.3, hence 353. The visualizer fills the gap from the bottom of the
    // part buttons, 79 + 77 = 156, to the transport's top at 684, which makes 528.
    EXPECT_EQ (view.getTransport().getBounds(), Rect (35, 684, 353, 75));
    EXPECT_EQ (view.getPartSettingsButton().getBounds(), Rect (511, 684, 28, 75));
    EXPECT_EQ (view.getVisualizer().getBounds(), Rect (0, 156, 600, 528));
    // Closed, the settings row and the header background wait above the view.
    EXPECT_EQ (view.getSettingsRow().getBounds(), Rect (0, -144, 600, 100));
    EXPECT_EQ (view.getFirstRowBackground().getBounds(), Rect (0, -56, 600, 56));
    EXPECT_EQ (view.getSettingsRow().metronomeButton.getBounds(), Rect (80, 0, 40, 64));
    EXPECT_EQ (view.getSettingsRow().tuningButton.getBounds(), Rect (180, 0, 40, 64));
    // Without a parent the share button takes no part in this page's row.
    EXPECT_EQ (view.getSettingsRow().shareButton.getParentComponent(), nullptr);
}

TEST (PerformView, AViewShorterThanTheHeaderKeepsTheTransportOnItsBottomEdge)
{
    PlayRig rig;
    rig.controller.setSize (600, 40);
    auto& view = rig.home<PerformView> ("PLAY");
    // At 40 pixels there is no room for the header, and the heights must stop at 0 instead of
    // turning negative. The transport keeps its 75 pixels centred on the bottom edge, so about
    // half of it hangs out of the view.
    EXPECT_EQ (view.getVisualizer().getHeight(), 0);
    EXPECT_EQ (view.getPartButton (0).getHeight(), 0);
    EXPECT_EQ (view.getTransport().getHeight(), 75);
    EXPECT_NEAR (view.getTransport().getBounds().getCentreY(), 40, 1);
}

TEST (PerformView, TheConnectionIndicatorFollowsTheLinkKind)
{
    // The link kind alone does not settle the mark: the two MIDI rows differ just in the port
    // name. Serial with an empty port name shows as USB.
    struct Row
    {
        CommType kind;
        const char* port;
        bool bluetooth;
    } rows[] = { { SerialCommType, "", false },
                 { MidiCommType, "Lumo 2 Bluetooth LE", true },
                 { MidiCommType, "Lumo 2 USB MIDI", false } };
    for (const auto& row : rows)
    {
        PlayRig rig (true, row.kind, row.port);
        auto& view = rig.home<PerformView> ("PLAY");
        EXPECT_EQ (view.getBleConnected().isVisible(), row.bluetooth) << row.port;
        EXPECT_EQ (view.getUsbLabel().isVisible(), ! row.bluetooth) << row.port;
        EXPECT_EQ (view.getUsbLabel().getText(), "USB");
        EXPECT_TRUE (view.getShowSettingsRowButton().isVisible());
        EXPECT_TRUE (view.isDeviceGlyphBlue());
        EXPECT_TRUE (view.getTransport().getPlayButton().isEnabled());

        // After a disconnect the last mark stays, disabled, and so does the name.
        rig.device.comm.setConnectionStatus (CommProperties::NotConnected, true);
        rig.settle();
        EXPECT_EQ (view.getBleConnected().isVisible(), row.bluetooth) << row.port;
        EXPECT_EQ (view.getUsbLabel().isVisible(), ! row.bluetooth) << row.port;
        EXPECT_FALSE (view.getBleConnected().isEnabled());
        EXPECT_FALSE (view.getUsbLabel().isEnabled());
        EXPECT_FALSE (view.getShowSettingsRowButton().isVisible());
        EXPECT_FALSE (view.getDeviceLabel().isEnabled());
        EXPECT_FALSE (view.getPartButton (2).isEnabled());
        EXPECT_FALSE (view.getTransport().getPlayButton().isEnabled());
        EXPECT_FALSE (view.isDeviceGlyphBlue());
        EXPECT_EQ (view.getDeviceLabel().getText(), "Lumo 2");
    }
}

TEST (PerformView, PartButtonsWriteAndFollowTheActivePart)
{
    PlayRig rig;
    int writes = 0;
    // A second wrapper over the runtime tree the page works on. Its callback counts changes of the
    // active part, whoever makes them.
    LumoDeviceProperties link { LumoDeviceProperties::LumoDevicePropertiesId };
    link.wrap (rig.device.runtime);
    link.onActiveMode = [&writes] (LumoMode::ModeId) { ++writes; };
    link.valueTree.addListener (&link);
    rig.device.state.setValue (0, LumoDeviceProperties::ActiveModePropertyId, false);
    auto& view = rig.home<PerformView> ("PLAY");
    // Setting the start value and building the page may already have counted, so the count starts
    // afresh here.
    writes = 0;

    // triggerClick() posts the click as a message, so nothing has happened until settle() runs the
    // queue.
    view.getPartButton (1).getButton().triggerClick();
    rig.settle();
    EXPECT_EQ ((int) rig.device.state.valueTree.getProperty (LumoDeviceProperties::ActiveModePropertyId), 1);
    EXPECT_EQ (writes, 1);
    EXPECT_TRUE (view.getPartButton (1).getButton().getToggleState());
    EXPECT_FALSE (view.getPartButton (0).getButton().getToggleState());

    // The part already on writes nothing.
    view.getPartButton (1).getButton().triggerClick();
    rig.settle();
    EXPECT_EQ (writes, 1);

    // A change the instrument reports moves the buttons; an unknown part leaves all off.
    rig.device.state.setValue (3, LumoDeviceProperties::ActiveModePropertyId, false);
    rig.settle();
    EXPECT_TRUE (view.getPartButton (3).getButton().getToggleState());
    // The page has parts 0 to 3, so 7 matches no button.
    rig.device.state.setValue (7, LumoDeviceProperties::ActiveModePropertyId, false);
    rig.settle();
    for (int part = 0; part < 4; ++part)
        EXPECT_FALSE (view.getPartButton (part).getButton().getToggleState()) << part;
    // Unregistered while link and the tree both still exist.
    link.valueTree.removeListener (&link);
}

TEST (PerformView, TheSettingsRowSlidesOpenAndShutFromTheCaretAndTheName)
{
    PlayRig rig;
    auto& view = rig.home<PerformView> ("PLAY");
    // The page's animator is not the one rig.settle() steps, which belongs to the controller.
    // Stepped by hand, the slide can be stopped and measured halfway.
    view.getAnimator().setManualFrameStep (true);

    view.getShowSettingsRowButton().triggerClick();
    rig.settle();
    ASSERT_TRUE (view.getShowSettingsRowButton().getToggleState());
    view.getAnimator().stepFrame();
    view.getAnimator().stepFrame();
    // The background moves by a 3.4th of the row's way.
    const int moved = view.getSettingsRow().getY() + 144;
    // The row travels from -144 to 56, which is 200 pixels, and after two frames it must be
    // somewhere in between. With moved at 34, for instance, the background should stand at -56 +
    // 10 = -46.
    EXPECT_GT (moved, 0);
    EXPECT_LT (moved, 200);
    EXPECT_NEAR (view.getFirstRowBackground().getY(), -56 + moved / 3.4, 1.0);
    EXPECT_GT (HomeTestSupport::settle (view.getAnimator()), 0);
    // The full 200 pixels divided by 3.4 would be 58.8, more than the 56 the background has to go,
    // so its resting place is checked as a rectangle of its own.
    EXPECT_EQ (view.getSettingsRow().getBounds(), Rect (0, 56, 600, 100));
    EXPECT_EQ (view.getFirstRowBackground().getBounds(), Rect (0, 0, 600, 56));

    // A click on the instrument's name does what the caret does.
    LibraryTestSupport::click (view.getDeviceLabel());
    rig.settle();
    EXPECT_FALSE (view.getShowSettingsRowButton().getToggleState());
    HomeTestSupport::settle (view.getAnimator());
    EXPECT_EQ (view.getSettingsRow().getBounds(), Rect (0, -144, 600, 100));
}

TEST (PerformView, HeaderAndStripButtonsOpenTheSettingsDialogs)
{
    struct Row
    {
        const char* control;
        const char* dialog;
        bool transparent;
    } rows[] = { { "hardware", "Hardware Settings", false },
                 { "usb", "Hardware Settings", false },
                 { "part", "Part Settings", true } };
    for (const auto& row : rows)
    {
        PlayRig rig;
        auto& view = rig.home<PerformView> ("PLAY");
        const juce::String control (row.control);
        if (control == "hardware")
            view.getHardwareSettingsButton().triggerClick();
        else if (control == "part")
            view.getPartSettingsButton().triggerClick();
        else
            LibraryTestSupport::click (view.getUsbLabel());
        rig.settle();
        ASSERT_EQ (rig.topName(), row.dialog) << row.control;
        // The opened view's own property tree tells how it was asked to appear, so it is read
        // while that view is still on top.
        BrenvikViewProperties opened (rig.controller.getTopView()->viewProperties.valueTree);
        EXPECT_EQ (opened.isTransparent(), row.transparent) << row.control;
        EXPECT_EQ (opened.getTransition(), TransitionProperty::easeBottom) << row.control;
    }
}

TEST (PerformView, EachPageRegistersOneGestureParserForItsLifetime)
{
    // MidiIo is one shared instance that may have other listeners, so counts are compared with the
    // number before and not with zero. The rig does not navigate home here, which leaves the two
    // pages made by hand as the only ones.
    auto* midi = MidiIo::getInstance();
    const int before = midi->getNumInputListeners();
    PlayRig rig;
    {
        const PerformView view (BrenvikViewProperties ("PLAY").valueTree, rig.persistent, rig.device.runtime);
        EXPECT_EQ (midi->getNumInputListeners(), before + 1);
        {
            const PerformView second (BrenvikViewProperties ("PLAY").valueTree, rig.persistent, rig.device.runtime);
            EXPECT_EQ (midi->getNumInputListeners(), before + 2);
        }
        EXPECT_EQ (midi->getNumInputListeners(), before + 1);
    }
    EXPECT_EQ (midi->getNumInputListeners(), before);
    // Runs what is still queued while the rig is alive.
    HomeTestSupport::runPosted();
}
