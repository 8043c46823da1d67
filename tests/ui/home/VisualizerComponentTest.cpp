/*
 * Checks the play area that shows the four parts: its default contents and stacking, how device
 * values reach the performance tree, and when its animation clock runs. Several tests write to the
 * device's state or connection and read the result from the performance tree straight away, with
 * no message loop in between. The smoothing test feeds MIDI to the gesture parser and steps frames
 * by hand, while the last two tests use real frames and pump the message loop.
 */
#include "HomeTestSupport.h"
#include "support/MinimisableWindow.h"
#include "ui/home/DiscVisualizer.h"

#include <gtest/gtest.h>

using namespace HomeTestSupport;

TEST (VisualizerComponent, AFreshContainerHoldsTheFourPartsAsDiscsUnderTheBadge)
{
    // With both arguments true the pads keep their default notes; a rig made without arguments has
    // the instrument's tuning applied at start.
    ContainerRig rig (true, true);
    struct Row
    {
        const char* name;
        int channel;
        juce::uint32 color, fillColor;
        std::vector<int> notes;
    };
    const Row table[] = {
        { "Drums", 10, 0xFF19DCB4, 0xFF08A368, { 36, 38, 42, 49, 43, 45, 51, 70 } },
        { "Bass", 9, 0xFF5028F5, 0xFF1F108E, { 48, 50, 52, 53, 55, 57, 59, 60 } },
        { "Chords", 16, 0xFFFFA019, 0xFFE2770C, { 48, 50, 52, 53, 55, 57, 59, 60 } },
        { "Lead", 1, 0xFFEB5AAF, 0xFFBC2682, { 60, 62, 64, 67, 69, 72, 74, 76 } },
    };
    ASSERT_EQ (rig.performance.getChildWithName ("modes").getNumChildren(), 4);
    for (int i = 0; i < 4; ++i)
    {
        const auto m = mode (rig.performance, i);
        EXPECT_EQ (m["name"].toString(), table[i].name);
        EXPECT_EQ ((int) m["channel"], table[i].channel);
        // The property is read as a signed int, where a colour with alpha 0xFF is negative; the
        // cast to uint32 gives back the same bits for the comparison.
        EXPECT_EQ ((juce::uint32) (int) m["color"], table[i].color);
        EXPECT_EQ ((juce::uint32) (int) m["fillColor"], table[i].fillColor);
        std::vector<int> notes;
        for (const auto& p : m.getChildWithName ("pads"))
            notes.push_back ((int) p["note"]);
        EXPECT_EQ (notes, table[i].notes) << table[i].name;

        auto* v = dynamic_cast<DiscVisualizer*> (rig.container->getVisualizer (i));
        ASSERT_NE (v, nullptr) << i;
        // ValueTree equality means the same underlying node, not equal contents, so each disc has
        // to sit on the performance's own mode.
        EXPECT_EQ (v->valueTree, m);
        EXPECT_EQ (v->getBounds(), rig.container->getLocalBounds());
    }

    // Front to back: badge, Drums, Chords, Lead, Bass, whatever part is active.
    auto order = [&rig]
    {
        // JUCE lists children from back to front, so the last one is drawn on top.
        std::vector<juce::Component*> backToFront;
        for (auto* c : rig.container->getChildren())
            backToFront.push_back (c);
        return backToFront;
    };
    const std::vector<juce::Component*> expected { rig.container->getVisualizer (1), rig.container->getVisualizer (3),
                                                   rig.container->getVisualizer (2), rig.container->getVisualizer (0),
                                                   rig.container->getPresetComponent() };
    EXPECT_EQ (order(), expected);
    // Neighbouring entries differ, so from the second on each write is a real change of part, and
    // the list covers all four.
    for (int m : { 2, 1, 3, 0 })
    {
        rig.device.state.setValue (m, LumoDeviceProperties::ActiveModePropertyId, false);
        EXPECT_EQ ((int) rig.performance["activeMode"], m);
        EXPECT_EQ (order(), expected) << m;
    }
}

TEST (VisualizerComponent, TuningTextsBecomePadNotes)
{
    struct Row
    {
        const char* text;
        std::vector<int> notes;
    };
    // An empty text gives no notes at all, but an empty field between or after commas counts as 0.
    // Leading spaces and a sign are accepted, text after the digits is dropped and a field without
    // digits is 0. The parser does not cap the count; the limit of eight comes when the notes are
    // applied to the pads.
    const Row table[] = { { "", {} },
                          { "40,,42", { 40, 0, 42 } },
                          { "40,", { 40, 0 } },
                          { " +7,-3x,abc", { 7, -3, 0 } },
                          { "1,2,3,4,5,6,7,8,9,10", { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 } } };
    for (const auto& row : table)
        EXPECT_EQ (VisualizerComponent::parseTuning (row.text), row.notes) << row.text;

    ContainerRig withTunings;
    // The default note of the last drum pad is 70, so an 8 here can only have come from the
    // tuning.
    EXPECT_EQ ((int) pad (withTunings.performance, 0, 7)["note"], 8); // the instrument's tuning, applied at start

    ContainerRig rig (true, true);
    auto notes = [&rig] (int m)
    {
        std::vector<int> n;
        for (const auto& p : mode (rig.performance, m).getChildWithName ("pads"))
            n.push_back ((int) p["note"]);
        return n;
    };
    // Three notes replace the first three pads, the empty field as 0, and the other five keep
    // their defaults from 53 on.
    rig.device.state.setTuning (LumoMode::Bass, "40,,42", false);
    EXPECT_EQ (notes (1), std::vector<int> ({ 40, 0, 42, 53, 55, 57, 59, 60 }));
    // Ten notes meet eight pads: the first eight are used and 9 and 10 are dropped.
    rig.device.state.setTuning (LumoMode::Lead, "1,2,3,4,5,6,7,8,9,10", false);
    EXPECT_EQ (notes (3), std::vector<int> ({ 1, 2, 3, 4, 5, 6, 7, 8 }));
    // An empty tuning holds no notes, so the pads keep what the tuning before it gave them instead
    // of going back to their defaults.
    rig.device.state.setTuning (LumoMode::Lead, "", false);
    EXPECT_EQ (notes (3), std::vector<int> ({ 1, 2, 3, 4, 5, 6, 7, 8 }));
}

TEST (VisualizerComponent, InstrumentMidiModeChoosesTheRouting)
{
    ContainerRig rig;
    // Instrument modes 1 and 2 both become 1 in the performance. The 0 between them makes the
    // second 1 a real change and not a value left over from the row before.
    const std::pair<int, int> table[] = { { 2, 1 }, { 0, 0 }, { 1, 1 }, { 0, 0 } };
    for (const auto& [instrument, performance] : table)
    {
        rig.device.state.setValue (instrument, LumoDeviceProperties::MidiModePropertyId, false);
        EXPECT_EQ ((int) rig.performance["midiMode"], performance) << instrument;
    }
}

TEST (VisualizerComponent, DisconnectResetsGesturesAndReconnectAppliesTheActivePart)
{
    for (auto status : { CommProperties::NotConnected, CommProperties::DfuMode,
                         CommProperties::BootloaderVolumeRecovery, CommProperties::FallbackVolumeRecovery })
    {
        ContainerRig rig;
        // All four parts get a gesture value, not just the active one, because a lost link has to
        // reset every part.
        for (int m = 0; m < 4; ++m)
        {
            mode (rig.performance, m).setProperty ("tilt", 0.7, nullptr);
            pad (rig.performance, m, 3).setProperty ("velocity", 0.7, nullptr);
        }
        rig.device.comm.setConnectionStatus (status, false);
        for (int m = 0; m < 4; ++m)
        {
            EXPECT_EQ ((float) mode (rig.performance, m)["tilt"], 0.0f) << status;
            EXPECT_EQ ((float) pad (rig.performance, m, 3)["velocity"], 0.0f) << status;
        }

        // The part is changed while the link is down. Once the status is Connected again, the
        // performance must show that part.
        rig.device.state.setValue (2, LumoDeviceProperties::ActiveModePropertyId, false);
        rig.device.comm.setConnectionStatus (CommProperties::Connected, false);
        EXPECT_EQ ((int) rig.performance["activeMode"], 2) << status;
    }

    // A preset name of another part makes that part active and resets the one before.
    ContainerRig rig;
    // Lead is made active first, so that the preset name for Bass below has to move the active
    // part from 3 to 1.
    rig.device.state.setValue ((int) LumoMode::Lead, LumoDeviceProperties::ActiveModePropertyId, false);
    mode (rig.performance, 3).setProperty ("tilt", 0.7, nullptr);
    rig.device.state.setPresetName (LumoMode::Bass, "Deep");
    EXPECT_EQ ((int) rig.performance["activeMode"], 1);
    EXPECT_EQ ((float) mode (rig.performance, 3)["tilt"], 0.0f);
}

TEST (VisualizerComponent, PaintsEveryPixelOfItsAreaAndSaysSo)
{
    // An opaque component spares the page behind it every repaint; that is
    // right only while its paint covers its whole area. Painted into a
    // picture cleared to transparent: the framework snapshots an opaque
    // component without alpha, which would show nothing left unpainted.
    ContainerRig rig;
    EXPECT_TRUE (rig.container->isOpaque());
    const auto picture = rig.paint();
    ASSERT_TRUE (picture.hasAlphaChannel());
    // A pixel counts as unpainted as soon as its alpha is below 255, so a half-transparent edge
    // fails too. `within` grows into the box around all such pixels, so that the failure message
    // says where the gap lies.
    int unpainted = 0;
    juce::Rectangle<int> within;
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
            if (picture.getPixelAt (x, y).getAlpha() != 255)
            {
                const juce::Rectangle<int> pixel (x, y, 1, 1);
                within = unpainted++ == 0 ? pixel : within.getUnion (pixel);
            }
    EXPECT_EQ (unpainted, 0) << "not painted within " << within.toString();
}

TEST (VisualizerComponent, APartThatIsResetGetsNoMoreWritesFromItsRunningSmoothings)
{
    struct Case
    {
        const char* what;
        std::function<void (ContainerRig&)> reset;
    };
    // Two different ways to reset the drums: losing the link, which resets every part, and
    // activating Bass, which resets the part that was active before.
    const Case cases[] = {
        { "the link drops",
          [] (ContainerRig& r) { r.device.comm.setConnectionStatus (CommProperties::NotConnected, false); } },
        { "another part becomes active", [] (ContainerRig& r)
          { r.device.state.setValue ((int) LumoMode::Bass, LumoDeviceProperties::ActiveModePropertyId, false); } },
    };
    for (const auto& c : cases)
    {
        // The default notes are needed here: note 36 is then the first drum pad, which is the pad
        // checked below.
        ContainerRig rig (true, true);
        auto& parser = rig.container->getGestureParser();
        // From here on frames come from stepFrame() alone. The three messages below are on channel
        // 10, the drums' channel: controller 1 at 127 for the tilt, note 36 on, and channel
        // pressure at 127 for the held pad.
        parser.getAnimator().setManualFrameStep (true);
        // The drums tilt and the pressure of a held drum pad, both on their way up.
        for (std::vector<juce::uint8> bytes :
             { std::vector<juce::uint8> { 0xB9, 1, 127 }, { 0x99, 36, 127 }, { 0xD9, 127 } })
            parser.midiCallback (juce::MidiMessage (bytes.data(), (int) bytes.size()));
        // The parser hands its values on through the message queue, so this has to run before the
        // first frame.
        runPosted();
        // Three frames get both values above 0; the assertions after them make sure there is
        // something to reset.
        for (int i = 0; i < 3; ++i)
            parser.getAnimator().stepFrame();
        ASSERT_GT ((float) mode (rig.performance, 0)["tilt"], 0.0f) << c.what;
        ASSERT_GT ((float) pad (rig.performance, 0, 0)["pressure"], 0.0f) << c.what;

        c.reset (rig);
        // The reset has set both values to 0. A smoothing that was still alive would raise them
        // again within these 40 frames.
        for (int i = 0; i < 40; ++i)
            parser.getAnimator().stepFrame();
        EXPECT_EQ ((float) mode (rig.performance, 0)["tilt"], 0.0f) << c.what;
        EXPECT_EQ ((float) pad (rig.performance, 0, 0)["pressure"], 0.0f) << c.what;
    }
}

TEST (VisualizerComponent, ItsClockStandsStillWhileThePlayAreaIsNotOnScreen)
{
    ContainerRig rig;
    auto& animator = rig.container->getAnimator();
    animator.setManualFrameStep (false); // the real frame timer
    juce::Component page;
    page.setBounds (0, 0, rig.width, rig.height);
    page.addAndMakeVisible (*rig.container);
    // The page is not on the desktop yet, so the container counts as not showing although it is a
    // visible child.
    EXPECT_TRUE (animator.isHeld()); // on no screen yet
    page.addToDesktop (0);
    page.setVisible (true);
    EXPECT_FALSE (animator.isHeld());

    auto& badge = *rig.container->getPresetComponent();
    // The badge's timer is fired by hand, which starts the pulse without the wait.
    badge.timerCallback(); // the 15 s without playing are up
    ASSERT_TRUE (badge.isPulsing());
    EXPECT_TRUE (animator.isFrameTimerRunning());
    // Waits until real frames have moved the pulse, so that the standstill checked later is not
    // just a pulse that never started.
    ASSERT_TRUE (MessageLoopWait::until ([&] { return badge.getPulseLevel() < 0.99f; }, 5000));

    // Its page slides away: the pulse stays where it was, with no frames.
    page.setVisible (false);
    EXPECT_TRUE (animator.isHeld());
    EXPECT_FALSE (animator.isFrameTimerRunning());
    const float level = badge.getPulseLevel();
    // Messages keep being handled for 300 ms, so a frame timer that was still running would get
    // its chance to change the level. With no frame at all the level stays exactly equal.
    MessageLoopWait::pumpFor (300);
    EXPECT_EQ (badge.getPulseLevel(), level);
    EXPECT_TRUE (badge.isPulsing());

    // Back on screen, it goes on from there.
    page.setVisible (true);
    EXPECT_FALSE (animator.isHeld());
    EXPECT_TRUE (animator.isFrameTimerRunning());
    EXPECT_TRUE (MessageLoopWait::until ([&] { return badge.getPulseLevel() != level; }, 5000));
    // The rig owns the container and the page merely shows it, so it is taken out before the page
    // is destroyed.
    page.removeFromDesktop();
    page.removeChildComponent (rig.container.get());
}

TEST (VisualizerComponent, ItsClockDoesNotAdvanceWhileTheWindowIsMinimised)
{
    // Minimised by the window manager, as a task bar asks: nothing about the
    // components changes, and the framework goes on counting display frames.
    // A page made visible meanwhile shows no component that it shows.
    const struct
    {
        const char* what;
        bool shownBeforeMinimising;
    } rows[] = { { "minimised, then restored", true }, { "page shown while minimised, then restored", false } };
    juce::String error;
    // A real window on a display is needed here; if none can be started the test fails and does
    // not skip.
    ASSERT_TRUE (MinimisableWindow::startDisplay (error)) << error;
    for (const auto& row : rows)
    {
        ContainerRig rig;
        auto& animator = rig.container->getAnimator();
        animator.setManualFrameStep (false); // frames on the window's display
        juce::Component page;
        page.addAndMakeVisible (*rig.container);
        // In the second row the page stays hidden until the window is minimised, so the clock must
        // not start just because the page becomes visible.
        page.setVisible (row.shownBeforeMinimising);
        MinimisableWindow window (page, rig.width, rig.height);
        ASSERT_TRUE (window.open()) << "the window did not show";

        auto& badge = *rig.container->getPresetComponent();
        badge.timerCallback(); // the time without playing is up
        ASSERT_TRUE (badge.isPulsing());
        if (row.shownBeforeMinimising)
        {
            // With a hidden page the pulse would not move, so this wait makes sense only for the
            // row that was shown first.
            ASSERT_TRUE (MessageLoopWait::until ([&] { return badge.getPulseLevel() < 0.99f; }, 5000));
        }

        ASSERT_TRUE (window.minimise (true)) << "the window manager did not minimise it";
        // Changes nothing in the first row, where the page is already visible; in the second it
        // shows the page inside the minimised window.
        page.setVisible (true);
        // The animator looks at whether it is showing only at intervals, so two of them and 100 ms
        // more pass before the level is taken. Sampling earlier could catch frames from before it
        // noticed.
        MessageLoopWait::pumpFor ((int) (2 * Animator::showingCheckMs) + 100);
        const float level = badge.getPulseLevel();
        MessageLoopWait::pumpFor (1000);
        EXPECT_EQ (badge.getPulseLevel(), level) << row.what << ": the pulse steps on in a window nobody sees";
        EXPECT_TRUE (badge.isPulsing());

        // Restored, it goes on from where it stood.
        ASSERT_TRUE (window.minimise (false)) << "the window manager did not restore it";
        // The level may rise or fall from here, so any difference counts as moving again.
        EXPECT_TRUE (MessageLoopWait::until ([&] { return badge.getPulseLevel() != level; }, 5000)) << row.what;
        page.removeChildComponent (rig.container.get());
    }
}
