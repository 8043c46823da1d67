#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A faint 1-px rule across the middle of its bounds, between rows. */
class HorizontalLine : public juce::Component
{
public:
    HorizontalLine() = default;

    void paint (juce::Graphics& g) override
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x21));
        const float y = (float) getHeight() / 2.0f;
        g.drawLine (0.0f, y, (float) getWidth(), y, 1.0f);
    }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HorizontalLine)
};
