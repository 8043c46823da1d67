#pragma once

#include "support/DeviceContentTrees.h"
#include "support/MessageLoopWait.h"
#include "ui/home/GestureMode.h"
#include "ui/home/GestureModeList.h"
#include "ui/home/GesturePad.h"
#include "ui/home/GesturePerformance.h"
#include "ui/home/MidiGestureParser.h"
#include "ui/home/VisualizerComponent.h"

#include <initializer_list>
#include <vector>

/** Test support for the play page's gesture model and visualizers. */
namespace HomeTestSupport
{
/** A performance tree holding the four parts as the play page starts them. */
inline juce::ValueTree makePerformance()
{
    Gesture::Performance performance;
    performance.wrapOrCreate (juce::ValueTree());
    Gesture::ModeList modes;
    modes.wrap (performance.valueTree);
    for (const auto& s : VisualizerComponent::getDefaultModes())
        modes.valueTree.appendChild (
            Gesture::Mode::create (s.name, s.channel, juce::Colour (s.color), juce::Colour (s.fillColor), s.notes),
            nullptr);
    return performance.valueTree;
}

inline juce::MidiMessage midi (std::initializer_list<int> bytes)
{
    std::vector<juce::uint8> data;
    for (int b : bytes)
        data.push_back ((juce::uint8) b);
    return juce::MidiMessage (data.data(), (int) data.size());
}

inline juce::ValueTree mode (const juce::ValueTree& performance, int index)
{
    Gesture::Performance p;
    p.wrap (performance);
    return p.getMode (index);
}

inline juce::ValueTree pad (const juce::ValueTree& performance, int modeIndex, int padIndex)
{
    return mode (performance, modeIndex).getChildWithName ("pads").getChild (padIndex);
}

/** Steps an animator by hand until it is idle (at most the given frames);
    returns the frames stepped. */
inline int settle (Animator& animator, int maxFrames = 1000)
{
    int frames = 0;
    while (animator.isAnimating() && frames < maxFrames)
    {
        animator.stepFrame();
        ++frames;
    }
    return frames;
}

/** Lets every message posted to the message thread so far run. */
inline void runPosted()
{
    MessageLoopWait::runPostedMessages (10000);
}
} // namespace HomeTestSupport

namespace HomeTestSupport
{
/** The play page's visualizer area at the window's size (975 x 310) over a
    device, its frames stepped by hand. */
struct ContainerRig
{
    static constexpr int width = 975, height = 310;

    DeviceContentTrees::Device device;
    juce::ValueTree performance;
    std::unique_ptr<VisualizerComponent> container;

    /** With noTunings the instrument reports no tunings, so the pads keep the
        notes the parts start with. */
    explicit ContainerRig (bool connected = true, bool noTunings = false) : device (connected)
    {
        device.state.setValue ((int) LumoDeviceProperties::MidiModePerPart, LumoDeviceProperties::MidiModePropertyId,
                               false);
        for (int m = LumoMode::Drums; noTunings && m <= LumoMode::Lead; ++m)
            device.state.setTuning ((LumoMode::ModeId) m, {}, false);
        Gesture::Performance fresh;
        fresh.wrapOrCreate (juce::ValueTree());
        performance = fresh.valueTree;
        container = std::make_unique<VisualizerComponent> (device.runtime, performance);
        container->getAnimator().setManualFrameStep (true);
        container->setBounds (0, 0, width, height);
    }

    template <typename T = ModeVisualizer>
    T& visualizer (int slot)
    {
        auto* v = dynamic_cast<T*> (container->getVisualizer (slot));
        jassert (v != nullptr);
        return *v;
    }

    /** Runs the visualizers' and the badge's pending updates now. */
    void update()
    {
        for (int slot = 0; slot < VisualizerComponent::numSlots; ++slot)
            container->getVisualizer (slot)->handleUpdateNowIfNeeded();
        container->getPresetComponent()->handleUpdateNowIfNeeded();
    }

    void step (int frames)
    {
        for (int i = 0; i < frames; ++i)
        {
            container->getAnimator().stepFrame();
            update();
        }
    }

    juce::Image paint()
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        container->paintEntireComponent (g, true);
        return image;
    }
};
} // namespace HomeTestSupport
