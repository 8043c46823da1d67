/*
 * Renders the play area in chosen states and saves each picture under "home", with a few checks on
 * the result. Each block builds its own rig, writes gesture values straight into the performance
 * tree, calls update() and then paints; where an animation matters it steps frames in between. No
 * picture is compared with a stored one, so apart from the checks on colours, ripples and pad
 * shapes the images are there to be looked at.
 */
#include "HomeTestSupport.h"
#include "support/ScreenshotFile.h"
#include "ui/home/DiscVisualizer.h"

#include <gtest/gtest.h>

#include <iostream>

using namespace HomeTestSupport;

namespace
{
void save (const juce::Image& image, const juce::String& name)
{
    // getSize() is 0 for a file that does not exist, so this catches a failed write as well as an
    // empty one.
    EXPECT_GT (ScreenshotFile::write ("home", name, image).getSize(), 0);
}

void hold (ContainerRig& rig, int part, int index, float velocity, float radiate = 0.0f)
{
    auto p = pad (rig.performance, part, index);
    p.setProperty ("velocity", velocity, nullptr);
    p.setProperty ("radiate", radiate, nullptr);
}

bool anyPixelNear (const juce::Image& image, juce::Colour colour, int tolerance = 40)
{
    for (int y = 0; y < image.getHeight(); y += 3)
        for (int x = 0; x < image.getWidth(); x += 3)
        {
            // Adds up the differences of red, green and blue and leaves alpha out. The sum must
            // stay below the tolerance: 13 off in each channel gives 39 and passes at 40, while
            // 14, 13 and 13 give 40 and do not. Only every third pixel in each direction is looked
            // at, so a very small spot can be missed.
            const auto c = image.getPixelAt (x, y);
            if (std::abs (c.getRed() - colour.getRed()) + std::abs (c.getGreen() - colour.getGreen()) +
                    std::abs (c.getBlue() - colour.getBlue()) <
                tolerance)
                return true;
        }
    return false;
}
} // namespace

TEST (VisualizerScreenshots, EachPartAndBadgeStateAtTheWindowSize)
{
    const juce::Colour fills[] = { juce::Colour (0xFF08A368), juce::Colour (0xFF1F108E), juce::Colour (0xFFE2770C),
                                   juce::Colour (0xFFBC2682) };
    const char* names[] = { "drums", "bass", "chords", "lead" };
    for (int part = 0; part < 4; ++part)
    {
        ContainerRig rig;
        rig.device.state.setSongName ("Night Drive");
        rig.device.state.setValue (part, LumoDeviceProperties::ActiveModePropertyId, false);
        // Three pads at different velocities and radiate values, so that one picture shows strong
        // and weak pads side by side.
        hold (rig, part, 0, 1.0f, 0.2f);
        hold (rig, part, 2, 0.6f, 0.8f);
        hold (rig, part, 5, 0.3f, 0.5f);
        rig.update();
        const auto image = rig.paint();
        save (image, "visualizer-" + juce::String (names[part]));
        EXPECT_TRUE (anyPixelNear (image, fills[part])) << names[part];
    }

    {
        ContainerRig rig;
        rig.device.state.setPresetName (LumoMode::Drums, "Tight Kit");
        hold (rig, 0, 1, 0.8f);
        mode (rig.performance, 0).setProperty ("bump", 0.2, nullptr);
        rig.update();
        // The second bump comes 14 frames after the first and is painted 5 frames later. The first
        // ripple is then 19 frames old and still has to be counted beside the new one.
        rig.step (14);
        mode (rig.performance, 0).setProperty ("bump", 0.6, nullptr);
        rig.update();
        rig.step (5);
        save (rig.paint(), "visualizer-drums-bump-ripples");
        EXPECT_EQ (rig.visualizer<DiscVisualizer> (0).getActiveRipples(), 2);
    }
    {
        ContainerRig rig;
        rig.device.state.setValue (3, LumoDeviceProperties::ActiveModePropertyId, false);
        hold (rig, 3, 0, 0.9f, 0.0f);
        mode (rig.performance, 3).setProperty ("tilt", 0.5, nullptr);
        mode (rig.performance, 3).setProperty ("spin", 0.7, nullptr);
        // Chords gets the same tilt and spin although Lead is the active part, so that the two
        // overlapping discs can be seen together.
        hold (rig, 2, 3, 0.9f, 0.3f);
        mode (rig.performance, 2).setProperty ("tilt", 0.5, nullptr);
        mode (rig.performance, 2).setProperty ("spin", 0.7, nullptr);
        rig.update();
        save (rig.paint(), "visualizer-chords-lead-tilt-spin");
    }
    {
        ContainerRig rig (false);
        rig.update();
        save (rig.paint(), "badge-disconnected");
    }
    {
        ContainerRig rig;
        rig.device.state.setValue (2, LumoDeviceProperties::ActiveModePropertyId, false);
        rig.device.state.setPresetName (LumoMode::Chords, "Chord");
        auto& badge = *rig.container->getPresetComponent();
        badge.timerCallback();
        // Steps one frame at a time until the pulse is down to 0.05 or less, so the loop needs a
        // pulse that falls that far.
        while (badge.getPulseLevel() > 0.05f)
            rig.step (1);
        save (rig.paint(), "badge-idle-pulse-low");
        // Even at the low end of the pulse the ring keeps an alpha of 64 out of 255, about a
        // quarter, and does not vanish.
        EXPECT_EQ (badge.getPaintedRingColour().getAlpha(), 64);
    }
    {
        // The plain ring of sectors that each part starts with.
        auto performance = makePerformance();
        // Works on a performance tree alone, with no container or device around it.
        ModeVisualizer ring (mode (performance, 2));
        ring.setBounds (0, 0, ContainerRig::width, ContainerRig::height);
        auto p = pad (performance, 2, 1);
        p.setProperty ("velocity", 1.0, nullptr);
        p.setProperty ("pressure", 1.0, nullptr);
        p.setProperty ("radiate", 0.9, nullptr);
        auto q = pad (performance, 2, 6);
        q.setProperty ("velocity", 0.5, nullptr);
        q.setProperty ("vibrato", -1.0, nullptr);
        juce::Image image (juce::Image::ARGB, ContainerRig::width, ContainerRig::height, true);
        {
            // The Graphics lives in its own scope so that drawing has ended before the image is
            // saved. The black fill stands in for the page behind the ring.
            juce::Graphics g (image);
            g.fillAll (juce::Colours::black);
            ring.paintEntireComponent (g, true);
        }
        save (image, "mode-visualizer-ring");
        EXPECT_EQ (ring.getPadShapes().size(), 8u);
    }
}
