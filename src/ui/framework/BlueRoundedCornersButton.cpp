#include "ui/framework/BlueRoundedCornersButton.h"

BlueRoundedCornersButton::BlueRoundedCornersButton()
{
    setLookAndFeel (&lookAndFeel);
    setColour (juce::TextButton::buttonColourId, blue);
    // Without an outline colour the version-4 background draws no outline.
    setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
}

BlueRoundedCornersButton::~BlueRoundedCornersButton()
{
    setLookAndFeel (nullptr);
}
