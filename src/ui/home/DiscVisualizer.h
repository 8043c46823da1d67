#pragma once

#include "ui/home/CircleVisualizer.h"
#include "ui/home/GesturePad.h"

#include <array>

/** The play page's picture of one part: every held pad a soft glowing disc
    whose size (and, for drums and chords, distance from the centre) follows
    the note's velocity and whose glow follows its radiate value; the bass
    shows only its latest pad; a drum bump sends a ring across the picture.
    The drawing is chosen by the mode's name. */
class DiscVisualizer : public CircleVisualizer
{
public:
    /** One held pad on its way to be drawn. */
    struct DiscInfo
    {
        juce::Rectangle<float> bounds; // the largest centred square
        int index = 0;
        Gesture::Pad pad;
        juce::Point<float> centre;
        float radius = 0.0f;
        juce::ColourGradient gradient;
    };

    /** A ring running out from the centre after a drum bump. */
    struct BumpRipple
    {
        bool active = false;
        float outerRadius = 1.0f;
        float innerRadius = 1.0f;
    };

    static constexpr int maxRipples = 10;
    static constexpr float rippleStartRadius = 50.0f;

    explicit DiscVisualizer (const juce::ValueTree& modeTree);

    void handleNoteUpdate (juce::Graphics& g, int index, juce::ValueTree pad) override;
    void bump() override;
    void drawBackground (juce::Graphics& g) override;

    /** Frames a ripple runs for a bump of that strength: 5 for 1, 25 for 0. */
    static int rippleFrames (float strength);

    std::function<void (DiscInfo&)> onUpdate = [] (DiscInfo&) {};
    std::function<void (float)> onBumpEvent = [] (float) {};
    std::function<void (juce::Graphics&)> onBumpUpdate = [] (juce::Graphics&) {};

    const std::array<BumpRipple, maxRipples>& getRipples() const { return ripples; }
    int getActiveRipples() const { return activeRipples; }

private:
    /** A disc on the ring around the centre (drums, chords). */
    void ringDisc (DiscInfo& info, float angle, float gradientScale);
    void drumsRing (DiscInfo& info);
    void chordsRing (DiscInfo& info);
    /** A disc in the centre (bass, lead); a higher radiate brings the colour inwards. */
    void centreDisc (DiscInfo& info, float baseRadius, juce::uint8 edgeAlpha);
    void bassDisc (DiscInfo& info);
    void leadDisc (DiscInfo& info);
    void startRipple (float strength);
    void drawRipples (juce::Graphics& g);

    std::array<BumpRipple, maxRipples> ripples;
    int activeRipples = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DiscVisualizer)
};
