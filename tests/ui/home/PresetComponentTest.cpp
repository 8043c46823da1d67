/*
 * Exercises the preset badge: its label and colours, its hit area, its idle pulse and what a pulse
 * frame costs in painting. ContainerRig supplies the badge in its container, together with a
 * device whose names and connection the tests change. Time is driven by hand: timerCallback()
 * stands for the end of the idle wait and rig.step() advances the animator. RigOnScreen adds a
 * real window and a probe that records repaints, while the last test paints into images and
 * compares pixels.
 */
#include "ui/home/PresetComponent.h"
#include "HomeTestSupport.h"

#include <gtest/gtest.h>

using namespace HomeTestSupport;

namespace
{
// Builds the mouse-up of a single click without a real mouse. The point serves as both the current
// and the mouse-down position and the drag flag is false, so the event reads as a click and not as
// the end of a drag. Coordinates are relative to c.
juce::MouseEvent mouseUpAt (juce::Component& c, float x, float y)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, y }, {},
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, { x, y },
                             now, 1, false);
}
} // namespace

TEST (PresetComponent, LabelShowsThePresetOrTheSongAndIsEmptyWhileDisconnected)
{
    struct Row
    {
        const char* preset;
        const char* song;
        const char* label;
    };
    // The preset name is used unless it is empty or merely the name of a part, as Chords and Drums
    // are; then the song takes its place. Chord lacks the last letter and so stays a preset name.
    // With no song to fall back on the label is wholly empty, without the arrow.
    const Row table[] = { { "Warm Pad", "My Song", "Warm Pad >" }, { "Chord", "My Song", "Chord >" },
                          { "Chords", "My Song", "My Song >" },    { "Drums", "My Song", "My Song >" },
                          { "", "My Song", "My Song >" },          { "Lead", "", "" } };
    for (const auto& row : table)
        EXPECT_EQ (PresetComponent::labelTextFor (row.preset, row.song), row.label) << row.preset;

    ContainerRig rig;
    auto& badge = *rig.container->getPresetComponent();
    rig.device.state.setSongName ("My Song");
    rig.device.state.setPresetName (LumoMode::Chords, "Chord");
    EXPECT_EQ (badge.getLabel().getText(), "Chord >");
    EXPECT_EQ (badge.getRingColour(), juce::Colour (0xFFFFA019));
    EXPECT_TRUE (badge.getCoverImage().isValid()); // no library entry: the built-in cover
    rig.device.state.setPresetName (LumoMode::Drums, "Drums");
    EXPECT_EQ (badge.getLabel().getText(), "My Song >");
    EXPECT_EQ (badge.getPaintedRingColour(), juce::Colour (0xFF19DCB4));

    rig.device.comm.setConnectionStatus (CommProperties::NotConnected, false);
    EXPECT_EQ (badge.getLabel().getText(), "");
    EXPECT_FALSE (badge.getCoverImage().isValid());
    // Alpha 0x1A is 26 of 255, about a tenth: disconnected, the ring is a faint white whatever the
    // part's colour.
    EXPECT_EQ (badge.getPaintedRingColour(), juce::Colours::white.withAlpha ((juce::uint8) 0x1A));
    // A preset name that arrives while disconnected must not bring the label back.
    rig.device.state.setPresetName (LumoMode::Lead, "Bright");
    EXPECT_EQ (badge.getLabel().getText(), "");
}

TEST (PresetComponent, ClicksLandOnTheCircleAndTheLabelAndOpenThePresetsTab)
{
    // A stand-in for the home slider: its tab buttons around the play page.
    juce::Component slider, bar;
    juce::TextButton tabs[3];
    int presetsClicks = 0;
    for (auto& tab : tabs)
    {
        // One radio group under one parent: turning a tab on turns the others off, which the
        // toggle checks on tabs 0 and 1 below rely on.
        tab.setRadioGroupId (PresetComponent::sliderTabRadioGroup);
        tab.setClickingTogglesState (true);
        bar.addAndMakeVisible (tab);
    }
    tabs[0].onClick = [&presetsClicks] { ++presetsClicks; };
    // Starts on another tab, so the first badge click has a change to make.
    tabs[1].setToggleState (true, juce::dontSendNotification);
    slider.addAndMakeVisible (bar);

    ContainerRig rig;
    slider.addAndMakeVisible (*rig.container);
    auto& badge = *rig.container->getPresetComponent();
    rig.device.state.setPresetName (LumoMode::Drums, "Kit");
    const auto label = badge.getLabel().getBounds();
    ASSERT_GT (label.getWidth(), 0);
    EXPECT_EQ (label.getY(), 217);
    EXPECT_EQ (label.getHeight(), 18);

    // The circle is hit anywhere in its bounding square: 436,103 and 538,205 are opposite corners
    // and both count, while one pixel further, at 539 or 206, misses. The strip between the square
    // and the label's top at 217 belongs to neither. getRight() is the first column past the
    // label, hence a miss.
    const struct
    {
        int x, y;
        bool hit;
    } points[] = { { 487, 155, true },          { 436, 103, true },
                   { 538, 205, true },          { 539, 155, false },
                   { 487, 206, false },         { 487, 210, false },
                   { label.getX(), 217, true }, { label.getRight(), 220, false },
                   { 100, 100, false } };
    for (const auto& p : points)
        EXPECT_EQ (badge.hitTest (p.x, p.y), p.hit) << p.x << "," << p.y;

    rig.device.comm.setConnectionStatus (CommProperties::NotConnected, false);
    badge.mouseUp (mouseUpAt (badge, 487, 155));
    EXPECT_EQ (presetsClicks, 0);
    rig.device.comm.setConnectionStatus (CommProperties::Connected, false);
    // The count is read straight after mouseUp() without running any messages, so the tab's
    // handler has to run inside the call.
    badge.mouseUp (mouseUpAt (badge, 487, 155));
    EXPECT_EQ (presetsClicks, 1);
    EXPECT_TRUE (tabs[0].getToggleState());
    EXPECT_FALSE (tabs[1].getToggleState());
    // With the presets tab already on, another click must not call its handler again.
    badge.mouseUp (mouseUpAt (badge, 487, 155));
    EXPECT_EQ (presetsClicks, 1);
    // The slider is only the parent; the rig holds the container, so it is taken out again before
    // both go.
    slider.removeChildComponent (rig.container.get());
}

TEST (PresetComponent, IdleRingPulsesUntilAPadIsPlayed)
{
    ContainerRig rig;
    auto& badge = *rig.container->getPresetComponent();
    ASSERT_TRUE (badge.isTimerRunning());
    EXPECT_EQ (badge.getTimerInterval(), 15000);

    badge.timerCallback(); // the 15 s without playing are up
    EXPECT_FALSE (badge.isTimerRunning());
    ASSERT_TRUE (badge.isPulsing());
    // Together the two values prove a swing down and back up. highestAfterLow gathers nothing
    // until lowest has dropped below 0.01, and lowest cannot rise again, so a level above 0.99
    // must have come after the low. A pulse that faded once and stopped would fail.
    float lowest = 1.0f, highestAfterLow = 0.0f;
    for (int frame = 0; frame < 500; ++frame) // longer than the longest cycle: the next one follows
    {
        rig.step (1);
        lowest = juce::jmin (lowest, badge.getPulseLevel());
        if (lowest < 0.01f)
            highestAfterLow = juce::jmax (highestAfterLow, badge.getPulseLevel());
    }
    EXPECT_LT (lowest, 0.01f);
    EXPECT_GT (highestAfterLow, 0.99f);
    EXPECT_TRUE (badge.isPulsing());
    EXPECT_GE (badge.getPaintedRingColour().getAlpha(), 64);

    // A velocity on a pad counts as playing: the pulse stops within the property change itself,
    // the level jumps back to 1 and the idle wait starts again.
    pad (rig.performance, 3, 0).setProperty ("velocity", 0.5, nullptr);
    EXPECT_FALSE (badge.isPulsing());
    EXPECT_EQ (badge.getPulseLevel(), 1.0f);
    EXPECT_TRUE (badge.isTimerRunning());
    EXPECT_EQ (settle (rig.container->getAnimator()), 1); // the cancelled cycle ends; none follows
    EXPECT_FALSE (badge.isPulsing());

    // Disconnected, the idle time starts nothing.
    rig.device.comm.setConnectionStatus (CommProperties::NotConnected, false);
    badge.timerCallback();
    EXPECT_FALSE (badge.isPulsing());
}

namespace
{
/** The container in a window of its own, with a transparent probe behind
    everything in it that is painted wherever the window paints again: what
    the probe sees is what a frame costs. */
struct RigOnScreen
{
    // The clip bounds in paint() are the region being redrawn. The probe fills the container from
    // its origin, so they can be read as container coordinates.
    struct Probe : juce::Component
    {
        void paint (juce::Graphics& g) override { clips.push_back (g.getClipBounds()); }
        std::vector<juce::Rectangle<int>> clips;
    };

    RigOnScreen()
    {
        probe.setInterceptsMouseClicks (false, false);
        rig.container->addAndMakeVisible (probe);
        probe.toBack();
        probe.setBounds (rig.container->getLocalBounds());
        // Gives the container a peer, through which paintsOfFrames() forces the pending repaints.
        rig.container->addToDesktop (0);
        rig.container->setVisible (true);
    }

    // The window goes first, while the container, the badge and the probe still exist.
    ~RigOnScreen() { rig.container->removeFromDesktop(); }

    /** Starts the pulse and lets the new window's first paints, whole, go by. */
    bool startPulse()
    {
        badge.timerCallback(); // the 15 s without playing are up
        for (int frame = 0; frame < 20; ++frame)
        {
            rig.step (1);
            MessageLoopWait::pumpFor (50);
        }
        return badge.isPulsing() && rig.container->getPeer() != nullptr && ! probe.clips.empty();
    }

    /** What the next frames paint. Each frame is painted on its own:
        whatever else the display or the device state has asked for (an
        expose, a posted state write, late on a busy machine) is painted
        before it, then only the frame's repaints are made. */
    std::vector<juce::Rectangle<int>> paintsOfFrames (int frames)
    {
        auto* peer = rig.container->getPeer();
        std::vector<juce::Rectangle<int>> paints;
        for (int frame = 0; frame < frames; ++frame)
        {
            MessageLoopWait::pumpFor (50);
            peer->performAnyPendingRepaintsNow();
            // Cleared after the first flush and filled by the second: this order ties the clips to
            // the step between them. A frame may add several clips or none.
            probe.clips.clear();
            rig.step (1);
            peer->performAnyPendingRepaintsNow();
            paints.insert (paints.end(), probe.clips.begin(), probe.clips.end());
        }
        return paints;
    }

    // The order of these members matters: badge refers into the rig's container, and the probe,
    // declared last, is destroyed before the container it sits in.
    ContainerRig rig;
    PresetComponent& badge { *rig.container->getPresetComponent() };
    Probe probe;
};
} // namespace

TEST (PresetComponent, APulseFramePaintsTheRingAgainAndNothingElse)
{
    RigOnScreen screen;
    ASSERT_TRUE (screen.startPulse()) << "the window was never painted";
    const auto paints = screen.paintsOfFrames (10);

    auto& badge = screen.badge;
    // Converted to container coordinates to match the probe's clips. The ring's area must stay
    // under a quarter of the badge, otherwise lying inside it would prove little.
    const auto ring = screen.rig.container->getLocalArea (&badge, badge.getRingArea());
    EXPECT_LT (ring.getWidth() * ring.getHeight(), badge.getWidth() * badge.getHeight() / 4);
    ASSERT_FALSE (paints.empty()) << "no frame was painted";
    for (const auto& clip : paints)
        EXPECT_TRUE (ring.contains (clip)) << clip.toString() << " outside the ring " << ring.toString();
}

TEST (PresetComponent, DisconnectedThePulseGoesOnAndPaintsNothing)
{
    RigOnScreen screen;
    ASSERT_TRUE (screen.startPulse()) << "the window was never painted";
    screen.rig.device.comm.setConnectionStatus (CommProperties::NotConnected, false);
    ASSERT_FALSE (screen.badge.isConnected());

    // The repaint caused by the disconnect itself is flushed before the first frame is counted. An
    // empty list therefore means that the pulse frames asked for no painting, although the
    // animator still runs.
    EXPECT_TRUE (screen.paintsOfFrames (10).empty());
    EXPECT_TRUE (screen.badge.isPulsing());
    EXPECT_TRUE (screen.rig.container->getAnimator().isAnimating());

    // Back again, the ring pulses where it is seen.
    screen.rig.device.comm.setConnectionStatus (CommProperties::Connected, false);
    EXPECT_FALSE (screen.paintsOfFrames (3).empty());
}

TEST (PresetComponent, CoverAndRingAreDrawnOnceAndKeptUntilTheCoverOrTheSizeChanges)
{
    ContainerRig rig;
    auto& badge = *rig.container->getPresetComponent();
    ASSERT_TRUE (badge.getCoverImage().isValid()); // the built-in cover
    // Paints at once into a transparent image, with no window or message loop involved.
    const auto paintBadge = [&badge]
    {
        juce::Image image (juce::Image::ARGB, badge.getWidth(), badge.getHeight(), true);
        juce::Graphics g (image);
        badge.paintEntireComponent (g, true);
        return image;
    };
    const auto painted = paintBadge();
    // juce::Image compares by shared pixel data and not by content, so the == checks below ask
    // whether the very same picture is still in use. Keeping these copies also keeps the old data
    // alive, so a new picture cannot turn up at the same address.
    const auto cut = badge.getPaintedCover();
    const auto ring = badge.getPaintedRingShape();
    ASSERT_TRUE (cut.isValid());
    ASSERT_TRUE (ring.isValid());

    // The badge as drawn directly: the cover stretched over the circle's
    // square and clipped to the ring's inside, the ring stroked over it.
    juce::Image reference (juce::Image::ARGB, badge.getWidth(), badge.getHeight(), true);
    {
        juce::Graphics g (reference);
        // The ellipse lies 5 pixels inside the circle's bounds and the 5 pixel stroke is centred
        // on it, so the ring covers the band from 2.5 to 7.5 pixels inside the edge.
        const auto inner = badge.getCircleBounds().reduced (5.0f);
        {
            juce::Graphics::ScopedSaveState state (g);
            juce::Path clip;
            clip.addEllipse (inner);
            g.reduceClipRegion (clip);
            g.drawImage (badge.getCoverImage(), badge.getCircleBounds(), juce::RectanglePlacement::stretchToFit);
        }
        g.setColour (badge.getPaintedRingColour());
        g.drawEllipse (inner, 5.0f);
    }
    const auto square = badge.getCircleBounds().getSmallestIntegerContainer();
    for (int y = square.getY(); y < square.getBottom(); ++y)
        for (int x = square.getX(); x < square.getRight(); ++x)
        {
            const auto a = painted.getPixelAt (x, y), b = reference.getPixelAt (x, y);
            // The differences of all four channels are added up, so a pixel may be off by 8 steps
            // in total, which leaves room for rounding along smoothed edges.
            ASSERT_LE (std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) +
                           std::abs (a.getBlue() - b.getBlue()) + std::abs (a.getAlpha() - b.getAlpha()),
                       8)
                << x << ", " << y;
        }

    // Pulse frames and other paints lay the same pictures again.
    badge.timerCallback();
    rig.step (5);
    rig.paint();
    EXPECT_TRUE (badge.getPaintedCover() == cut);
    EXPECT_TRUE (badge.getPaintedRingShape() == ring);

    // A container 100 pixels narrower changes the badge's size, so the next paint has to make both
    // pictures anew.
    rig.container->setBounds (0, 0, rig.width - 100, rig.height);
    rig.paint();
    EXPECT_TRUE (badge.getPaintedCover().isValid());
    EXPECT_FALSE (badge.getPaintedCover() == cut);
    EXPECT_FALSE (badge.getPaintedRingShape() == ring);

    const auto resizedCut = badge.getPaintedCover();
    rig.device.comm.setConnectionStatus (CommProperties::NotConnected, false);
    // The disconnect drops the cut cover without waiting for a paint. After reconnecting, the next
    // paint makes a new one.
    EXPECT_FALSE (badge.getPaintedCover().isValid());
    rig.device.comm.setConnectionStatus (CommProperties::Connected, false);
    rig.paint();
    EXPECT_TRUE (badge.getPaintedCover().isValid());
    EXPECT_FALSE (badge.getPaintedCover() == resizedCut);
}
