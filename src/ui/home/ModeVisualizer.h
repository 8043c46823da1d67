#pragma once

#include "ui/home/GestureMode.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <vector>

/** Draws one part of the performance: the eight pads as a ring of sectors,
    each held pad lit by a glow that follows its pressure, vibrato and radiate,
    the whole picture squashed by tilt, turned by spin and sprung by a bump.
    Any change in the mode or its pads leads to one update on the message
    thread, which takes a bump and repaints. Base of the circle and disc
    visualizers, which replace the drawing steps. */
class ModeVisualizer : public juce::Component, public juce::AsyncUpdater, public Gesture::Mode
{
public:
    explicit ModeVisualizer (const juce::ValueTree& modeTree);
    ~ModeVisualizer() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void handleAsyncUpdate() override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    virtual void drawBackground (juce::Graphics& g);
    virtual void drawNotes (juce::Graphics& g);
    virtual void drawPad (juce::Graphics& g, int index, juce::ValueTree pad);
    virtual void moveTiltSpin (juce::Graphics& g);
    virtual void bump();

    /** The transform that tilt and spin give the picture, about the centre. */
    static juce::AffineTransform tiltSpinTransform (float tilt, float spin, juce::Point<float> centre);

    const std::vector<juce::Path>& getPadShapes() const { return padShapes; }
    float getRadius() const { return radius; }
    bool isBumping() const { return bumping; }

protected:
    juce::Point<float> getCentre() const { return { getWidth() * 0.5f, getHeight() * 0.5f }; }

    /** The point at angle a (clockwise from 12 o'clock) and distance d from the centre. */
    static juce::Point<float> pointAt (juce::Point<float> centre, float angle, float distance)
    {
        return { centre.x + distance * std::sin (angle), centre.y - distance * std::cos (angle) };
    }

private:
    std::vector<juce::Path> padShapes;
    float radius = 1.0f;
    bool bumping = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModeVisualizer)
};
