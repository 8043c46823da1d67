#pragma once

#include "content/library/PresetLibrary.h"
#include "device/link/CommProperties.h"
#include "device/state/LumoDeviceProperties.h"
#include "foundation/MessageThreadPoster.h"
#include "ui/framework/BrenvikLookAndFeel.h"
#include "ui/home/GesturePerformance.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>

class AnimationSequence;

/** The round badge in the middle of the play page: the cover of the active
    part's preset in a ring of the part's colour, and the preset's (or the
    song's) name below it. Empty with a faint ring while disconnected; the
    ring pulses slowly after a while without playing. A click opens the
    presets page of the home slider. */
class PresetComponent : public juce::Component,
                        public juce::Timer,
                        public juce::AsyncUpdater,
                        public Gesture::Performance
{
public:
    static inline const juce::Colour inactiveColor { juce::Colours::white };
    static constexpr juce::uint8 disconnectedRingAlpha = 0x1A;
    static constexpr float pulseFloor = 0.25f;
    static constexpr int idleMs = 15000;
    static constexpr int pulseAnimationId = 9999;

    /** Radio group of the home slider's tab buttons; the first of them opens
        the presets page. */
    static constexpr int sliderTabRadioGroup = 0x6ED37A9A;

    /** The badge's label font. */
    class LookAndFeel : public BrenvikLookAndFeel
    {
    public:
        juce::Font getLabelFont (juce::Label& label) override;
    };

    /** The name line for a part's preset name and the song's name: the song's
        name stands in for a preset named after its part or not named at all. */
    static juce::String labelTextFor (const juce::String& presetName, const juce::String& songName);

    PresetComponent (const juce::ValueTree& runtimeDeviceTree, const juce::ValueTree& performanceTree);
    ~PresetComponent() override;

    // Message thread only.
    void changeMode (int mode);
    void changeConnectionStatus (bool isConnected);
    void startPulseAnimation();

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool hitTest (int x, int y) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void timerCallback() override;
    void handleAsyncUpdate() override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    bool isConnected() const { return connected; }
    bool isPulsing() const { return pulse != nullptr; }
    float getPulseLevel() const { return pulseLevel; }
    juce::Colour getRingColour() const { return ringColour; }
    /** The ring's colour as painted now. */
    juce::Colour getPaintedRingColour() const;
    juce::Rectangle<float> getCircleBounds() const { return circleBounds; }
    /** What a pulse frame paints again: the ring and its cover. */
    juce::Rectangle<int> getRingArea() const;
    const juce::Image& getCoverImage() const { return coverImage; }
    /** The cover cut to its circle as paint lays it: made on the first paint
        after the cover or the size changed, empty before and without a cover. */
    const juce::Image& getPaintedCover() const { return cutCover.image; }
    /** The ring's shape as paint lays it in the ring's colour: made on the
        first paint after the size changed. */
    const juce::Image& getPaintedRingShape() const { return ringShape.image; }
    const juce::Label& getLabel() const { return label; }

private:
    void cancelPulse();
    /** A picture over the circle's whole-pixel square at one pixel scale,
        kept until dropped: laid on the pixels painted without resampling. */
    struct CircleLayer
    {
        juce::Image image;
        float scale = 0.0f;
    };

    void setCover (const juce::Image& image);
    juce::Rectangle<float> getInnerCircle() const;
    /** The layer at the scale, drawn first when it was dropped or made at
        another scale. */
    const juce::Image& getLayer (CircleLayer& layer, juce::Image::PixelFormat format, float scale,
                                 const std::function<void (juce::Graphics&)>& draw) const;
    void lay (juce::Graphics& g, const juce::Image& layer, float scale, bool inCurrentColour) const;

    LumoDeviceProperties deviceProperties { LumoDeviceProperties::LumoDevicePropertiesId };
    CommProperties commProperties;
    PresetLibrary presetLibrary;
    // Read by a pulse cancelled from the MIDI input thread.
    std::atomic<bool> connected { false };
    juce::Rectangle<float> circleBounds;
    juce::Colour ringColour = inactiveColor;
    float pulseLevel = 1.0f;
    juce::Image coverImage;
    CircleLayer cutCover;  // the cover cut to its circle, for this cover and size
    CircleLayer ringShape; // the ring as a mask, for this size
    juce::Label label;
    LookAndFeel lookAndFeel;

    // The running pulse cycle, under the container animator's lock.
    AnimationSequence* pulse = nullptr;
    int pulseId = 0;

    MessageThreadPoster poster; // last: calls still queued are dropped first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetComponent)
};
