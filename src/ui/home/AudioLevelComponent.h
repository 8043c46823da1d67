#pragma once

#include "audio/sampling/SampleRecordController.h"
#include "platform/DisplayFrameClock.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The sample page's input level meter: a soft grey circle behind the record
    button whose diameter follows the recorder's input peak; it grows at once
    and shrinks by at most 10 pixels per repaint. While it meters it repaints
    30 times a second, on a clock that stands still while the meter is not on
    screen. */
class AudioLevelComponent : public juce::Component
{
public:
    static constexpr int repaintsPerSecond = 30;

    explicit AudioLevelComponent (SampleRecordController& controller);

    void paint (juce::Graphics& g) override;

    /** Starts following the recorder's input. */
    void start() { clock.start(); }
    bool isMetering() const { return clock.isStarted(); }

    /** The diameter for a peak level in a meter of the width, after one drawn
        with the last diameter. */
    static float nextDiameter (float peak, float width, float lastDiameter) noexcept;

    /** Stops the meter and clears its circle. */
    void reset();

    SampleRecordController& controller;
    float lastDiameter = 0.0f;

private:
    DisplayFrameClock clock { *this, repaintsPerSecond, [this] { repaint(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioLevelComponent)
};
