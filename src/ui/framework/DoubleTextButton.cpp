/*
 * Stacks two captions that let mouse clicks through to the button they lie on.
 */
#include "ui/framework/DoubleTextButton.h"

#include <cmath>

DoubleTextButton::DoubleTextButton() : ButtonComponent ("DoubleTextButton")
{
    upperLabel.setJustificationType (juce::Justification::centredBottom);
    lowerLabel.setJustificationType (juce::Justification::centredTop);
    for (auto* label : { &upperLabel, &lowerLabel })
    {
        label->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*label);
    }
}

void DoubleTextButton::resized()
{
    // Rounded once and used by both labels, so they meet without gap or overlap: a height of 60
    // gives 33 above and 27 below.
    const int split = (int) std::nearbyint (juce::jmin ((float) getHeight(), 0.55f * (float) getHeight()));
    upperLabel.setBounds (0, 0, getWidth(), split);
    lowerLabel.setBounds (0, split, getWidth(), getHeight() - split);
}
