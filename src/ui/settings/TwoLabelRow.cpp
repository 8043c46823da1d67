/*
 * Shows two labels side by side and hands mouse releases to the owner's function, if one is set.
 */
#include "ui/settings/TwoLabelRow.h"

TwoLabelRow::TwoLabelRow (const juce::String& name)
    : nameLabel (name, juce::Justification::centredLeft), valueLabel ({}, juce::Justification::centredRight)
{
    for (auto* label : { &nameLabel, &valueLabel })
    {
        // Lets presses on the labels fall through to the row, whose mouseUp() would otherwise miss
        // them.
        label->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (label);
    }
    valueLabel.setColour (juce::Label::textColourId, valueColour);
}

void TwoLabelRow::mouseUp (const juce::MouseEvent& event)
{
    if (onMouseUp)
        onMouseUp (event);
}

void TwoLabelRow::resized()
{
    const int half = juce::roundToInt ((float) getWidth() / 2.0f);
    nameLabel.setBounds (0, 0, half, getHeight());
    // Takes what the rounded half leaves, so an odd width shows no gap.
    valueLabel.setBounds (half, 0, getWidth() - half, getHeight());
}
