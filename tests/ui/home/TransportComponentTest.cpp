/*
 * Checks how the transport strip turns reported states into glyphs, blinking and outgoing
 * commands. The rig builds the strip on a device's trees and puts a link wrapper of its own on the
 * same runtime tree, so that a button's write ends up in `commands`. A test reports a state, works
 * a button and compares the recorded numbers. State updates and triggered clicks are posted, so
 * the posted work has to run before their effect can be checked.
 */
#include "ui/home/TransportComponent.h"
#include "HomeTestSupport.h"
#include "support/LibraryTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace HomeTestSupport;

namespace
{
/** A strip over a device's trees, with every "transportCommand" written
    recorded as the link would hear it. */
struct TransportRig
{
    explicit TransportRig (bool connected = true) : device (connected)
    {
        link.wrap (device.runtime);
        link.onTransportCommand = [this] (juce::uint8 command) { commands.push_back (command); };
        // The link listens to its own tree, which is how a command written by the strip comes back
        // as onTransportCommand.
        link.valueTree.addListener (&link);
        strip.init ({}, device.runtime);
        strip.setBounds (0, 0, 353, 75);
    }
    // The listener is taken off before the members are destroyed, so no late change reaches a link
    // that is going away.
    ~TransportRig() { link.valueTree.removeListener (&link); }

    /** Reports a state as polling does and lets the posted update run. */
    void report (int state)
    {
        device.state.setValue (state, LumoDeviceProperties::TransportStatePropertyId, false);
        runPosted();
    }

    // Calls the handler directly, so the button itself has to decide whether it reacts.
    void press (juce::Component& c) { c.mouseDown (LibraryTestSupport::mouseAt (c, { 5, 5 })); }
    void release (juce::Component& c) { c.mouseUp (LibraryTestSupport::mouseAt (c, { 5, 5 })); }

    DeviceContentTrees::Device device;
    LumoDeviceProperties link { LumoDeviceProperties::LumoDevicePropertiesId };
    TransportComponent strip;
    std::vector<int> commands;
};
} // namespace

TEST (Transport, CommandTablesForEveryReportedState)
{
    // `click` is what a press and release of play must send, `record` what the record button must
    // send. State 3 turns the click from 5 into 6, state 4 turns record from 1 into 5, and in 5
    // and 9 both stay silent.
    struct Row
    {
        int state;
        std::vector<int> click, record;
    } rows[] = {
        { 0, { 5 }, { 1 } }, { 1, { 5 }, { 1 } }, { 2, { 5 }, { 1 } }, { 3, { 6 }, { 1 } },
        { 4, { 5 }, { 5 } }, { 5, {}, {} },       { 9, {}, {} },
    };
    for (const auto& row : rows)
    {
        // A new rig for each row keeps the glyph and blink of one state from carrying over into
        // the next.
        TransportRig rig;
        rig.report (row.state);
        auto& play = rig.strip.getPlayButton();
        rig.press (play);
        rig.release (play);
        EXPECT_EQ (rig.commands, row.click) << "play in state " << row.state;
        rig.commands.clear();
        rig.strip.getRecordButton().triggerClick();
        runPosted();
        EXPECT_EQ (rig.commands, row.record) << "record in state " << row.state;
        // State 3 shows the stop glyph, so its press arms the hold timer; the release has to stop
        // it again.
        EXPECT_FALSE (play.isTimerRunning()) << row.state;
    }
}

TEST (Transport, HoldingPlayWhileTheStopGlyphShowsSendsTheHoldCommandOnce)
{
    TransportRig rig;
    auto& play = rig.strip.getPlayButton();

    // With the play glyph the press arms nothing: a long press is a click.
    rig.report (1);
    rig.press (play);
    EXPECT_FALSE (play.isTimerRunning());
    rig.release (play);
    EXPECT_EQ (rig.commands, (std::vector<int> { 5 }));

    // With the stop glyph the hold timer arms; its firing writes 7 at once,
    // and the release after it writes nothing more.
    rig.commands.clear();
    rig.report (3);
    ASSERT_EQ (play.getGlyphIndex(), TransportComponent::PlayButton::stopGlyph);
    rig.press (play);
    ASSERT_TRUE (play.isTimerRunning());
    EXPECT_EQ (play.getTimerInterval(), 500);
    // Called by hand instead of waiting out the 500 ms.
    play.timerCallback();
    EXPECT_EQ (rig.commands, (std::vector<int> { 7 }));
    EXPECT_FALSE (play.isTimerRunning());
    rig.release (play);
    EXPECT_EQ (rig.commands, (std::vector<int> { 7 }));

    // A release before the hold fires is a click again.
    rig.press (play);
    rig.release (play);
    // The 7 is still there from the hold because the list was not cleared; the new click adds the
    // 6.
    EXPECT_EQ (rig.commands, (std::vector<int> { 7, 6 }));
    EXPECT_FALSE (play.isTimerRunning());
}

TEST (Transport, ARepeatedCommandIsHeardTwiceByTheLink)
{
    TransportRig rig;
    rig.report (0);
    // triggerClick() posts its click, so both are queued before either is handled. Both write 1,
    // and a ValueTree does not notify when a property is set to the value it already has, so a
    // plain write would lose the second.
    rig.strip.getRecordButton().triggerClick();
    rig.strip.getRecordButton().triggerClick();
    runPosted();
    EXPECT_EQ (rig.commands, (std::vector<int> { 1, 1 }));
}

TEST (Transport, StatesSetTheGlyphAndTheBlink)
{
    TransportRig rig;
    auto& play = rig.strip.getPlayButton();
    auto& record = rig.strip.getRecordButton();
    using PB = TransportComponent::PlayButton;

    rig.report (2);
    EXPECT_EQ (play.getGlyphIndex(), PB::stopGlyph);
    ASSERT_TRUE (record.isBlinking());
    // Each step moves the alpha by 1/24. From 1.0, 24 steps reach 0 and turn the fade round, and
    // the 12 steps after that bring it back up to 0.5.
    for (int i = 0; i < 24; ++i)
        record.blinkStep();
    EXPECT_FLOAT_EQ (record.getAlpha(), 0.0f);
    EXPECT_TRUE (record.isFadingIn());
    for (int i = 0; i < 12; ++i)
        record.blinkStep();
    EXPECT_NEAR (record.getAlpha(), 0.5f, 1e-4);

    // 2 -> 4 restarts the blink fading out from where it stands.
    rig.report (4);
    EXPECT_FALSE (record.isFadingIn());
    record.blinkStep();
    EXPECT_NEAR (record.getAlpha(), 0.5f - 1.0f / 24.0f, 1e-4);

    rig.report (3);
    EXPECT_FALSE (record.isBlinking());
    EXPECT_FLOAT_EQ (record.getAlpha(), 1.0f);
    EXPECT_EQ (play.getGlyphIndex(), PB::stopGlyph);

    rig.report (0);
    EXPECT_EQ (play.getGlyphIndex(), PB::playGlyph);
}

TEST (Transport, TheConnectionEnablesTheButtonsAndADisconnectStopsInput)
{
    TransportRig off (false);
    EXPECT_FALSE (off.strip.getPlayButton().isEnabled());
    EXPECT_FALSE (off.strip.getRecordButton().isEnabled());

    TransportRig rig;
    EXPECT_TRUE (rig.strip.getPlayButton().isEnabled());
    rig.device.comm.setConnectionStatus (CommProperties::NotConnected, true);
    runPosted();
    EXPECT_FALSE (rig.strip.getPlayButton().isEnabled());
    EXPECT_FALSE (rig.strip.getRecordButton().isEnabled());
    // Both handlers run although the button is disabled, so the empty list shows that the button
    // ignores them itself.
    rig.press (rig.strip.getPlayButton());
    rig.release (rig.strip.getPlayButton());
    EXPECT_TRUE (rig.commands.empty());
}

TEST (Transport, PlayAndRecordBounds)
{
    TransportRig rig;
    EXPECT_EQ (rig.strip.getPlayButton().getBounds(), juce::Rectangle<int> (10, 0, 60, 75));
    // Record starts at half the strip's 353 pixels, rounded down to 176, and its 177 pixels end
    // exactly at the right edge.
    EXPECT_EQ (rig.strip.getRecordButton().getBounds(), juce::Rectangle<int> (176, 0, 177, 75));
}
