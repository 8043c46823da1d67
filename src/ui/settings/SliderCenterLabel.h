#pragma once

#include "ui/settings/BoldFontLabelLookAndFeel.h"
#include "ui/settings/LightFontLabelLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The percentage in the middle of a level knob: a large number and a
    small "%" beside it, following the knob it listens to. */
class SliderCenterLabel : public juce::Component, public juce::Slider::Listener
{
public:
    SliderCenterLabel();
    ~SliderCenterLabel() override;

    void sliderValueChanged (juce::Slider* slider) override;
    void resized() override;

    /** The whole percent of value within the range: 200 of 0..255 gives 78. */
    static int percentOf (double value, double rangeStart, double rangeEnd);

    juce::String getText() const { return number.getText(); }

private:
    juce::Label number;
    juce::Label percent;
    LightFontLabelLookAndFeel numberLookAndFeel { 68.0f };
    BoldFontLabelLookAndFeel percentLookAndFeel { 19.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderCenterLabel)
};
