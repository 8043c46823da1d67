/*
 * Turns a slider's value into a whole percentage and lays it out beside a fixed "%" sign. The
 * number changes only when sliderValueChanged() runs; until then it reads 0.
 */
#include "ui/settings/SliderCenterLabel.h"

SliderCenterLabel::SliderCenterLabel()
{
    setInterceptsMouseClicks (false, false);
    number.setJustificationType (juce::Justification::bottomRight);
    number.setLookAndFeel (&numberLookAndFeel);
    number.setText ("0", juce::dontSendNotification);
    percent.setJustificationType (juce::Justification::bottomLeft);
    percent.setLookAndFeel (&percentLookAndFeel);
    percent.setColour (juce::Label::textColourId, juce::Colour (0x78ffffff));
    percent.setBorderSize ({ 0, 0, 13, 0 });
    percent.setText ("%", juce::dontSendNotification);
    addAndMakeVisible (number);
    addAndMakeVisible (percent);
}

SliderCenterLabel::~SliderCenterLabel()
{
    // The look-and-feel members are declared after the labels and so destroyed before them; the
    // labels must let go of them first.
    number.setLookAndFeel (nullptr);
    percent.setLookAndFeel (nullptr);
}

int SliderCenterLabel::percentOf (double value, double rangeStart, double rangeEnd)
{
    const double top = juce::jmax (rangeEnd, rangeStart);
    // The cast drops the fraction: 20000 / 255 = 78.4 gives 78. A top of 0 would divide by zero.
    return top == 0.0 ? 0 : (int) (value * 100.0 / top);
}

void SliderCenterLabel::sliderValueChanged (juce::Slider* slider)
{
    number.setText (juce::String (percentOf (slider->getValue(), slider->getMinimum(), slider->getMaximum())),
                    juce::dontSendNotification);
}

void SliderCenterLabel::resized()
{
    const int w = getWidth(), h = getHeight();
    // The two meet at w - 24: at width 100 the number spans 12..76 and the sign 76..88.
    percent.setBounds (w - 24, 0, 12, h);
    number.setBounds (12, 0, juce::jmax (0, w - 36), h);
}
