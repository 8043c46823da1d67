#pragma once

#include "device/link/CommProperties.h"
#include "device/state/LumoDeviceProperties.h"
#include "foundation/MessageThreadPoster.h"
#include "platform/Animator.h"
#include "ui/framework/BrenvikLookAndFeel.h"
#include "ui/home/GesturePerformance.h"
#include "ui/home/MidiGestureParser.h"
#include "ui/home/ModeVisualizer.h"
#include "ui/home/PresetComponent.h"

#include <array>
#include <memory>
#include <vector>

/** The play page's animated area: fills the performance tree with the four
    parts, stacks one visualizer per part and the preset badge over each other,
    and keeps the performance's active part, MIDI routing and pad notes in step
    with the instrument and its connection. Owns the frame clock on which the
    visualizers' bumps and the badge's pulse run. */
class VisualizerComponent : public juce::Component, public juce::Timer
{
public:
    static const juce::Identifier ModeId;
    static const juce::Identifier PresetId;
    static constexpr int numSlots = 4;

    /** The house look with the fonts of the mode and preset labels. */
    class VisualizerLookAndFeel : public BrenvikLookAndFeel
    {
    public:
        juce::Font getLabelFont (juce::Label& label) override;
    };

    /** One part as the performance starts: name, channel, colours, pad notes. */
    struct ModeSetup
    {
        const char* name;
        int channel;
        juce::uint32 color;
        juce::uint32 fillColor;
        std::vector<juce::uint8> notes;
    };
    static const std::array<ModeSetup, numSlots>& getDefaultModes();

    /** The notes of a tuning text: one per comma-separated token, 0 for a
        token without digits; no tokens for an empty text. */
    static std::vector<int> parseTuning (const juce::String& text);

    VisualizerComponent (const juce::ValueTree& runtimeDeviceTree, const juce::ValueTree& performanceTree);
    ~VisualizerComponent() override;

    void timerCallback() override {}
    virtual void setZOrder();

    void resized() override;
    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent&) override {}

    template <typename Visualizer>
    void addMode (int slot, const juce::ValueTree& mode)
    {
        modes().appendChild (mode, nullptr);
        if (slot >= 0 && slot < numSlots)
            place<Visualizer> (slot);
    }

    template <typename Visualizer>
    void setModeVisualizer (int slot)
    {
        if (slot >= 0 && slot < numSlots)
            place<Visualizer> (slot);
    }

    // Message thread only.
    void changeMidiMode (LumoDeviceProperties::MidiMode midiMode);
    void changeMode (LumoMode::ModeId mode);
    void changeTuning (LumoMode::ModeId mode, const juce::String& tuning);

    Animator& getAnimator() { return animator; }
    ModeVisualizer* getVisualizer (int slot) const
    {
        return slot >= 0 && slot < numSlots ? visualizers[(size_t) slot].get() : nullptr;
    }
    PresetComponent* getPresetComponent() const { return badge.get(); }
    MidiGestureParser& getGestureParser() { return *gestureParser; }

private:
    juce::ValueTree modes();

    template <typename Visualizer>
    void place (int slot)
    {
        auto visualizer = std::make_unique<Visualizer> (performance.getMode (slot));
        addAndMakeVisible (*visualizer);
        visualizers[(size_t) slot] = std::move (visualizer);
        resized();
    }

    Animator animator { MidiGestureParser::framesPerSecond };
    std::array<std::unique_ptr<ModeVisualizer>, numSlots> visualizers;
    std::unique_ptr<PresetComponent> badge;
    LumoDeviceProperties deviceProperties { LumoDeviceProperties::LumoDevicePropertiesId };
    CommProperties commProperties;
    Gesture::Performance performance;
    std::unique_ptr<MidiGestureParser> gestureParser;
    VisualizerLookAndFeel lookAndFeel;
    MessageThreadPoster poster; // last: calls still queued are dropped first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VisualizerComponent)
};
