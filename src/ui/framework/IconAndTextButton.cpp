/*
 * Draws an optional icon above a caption that lets clicks through, with both areas worked out in
 * resized().
 */
#include "ui/framework/IconAndTextButton.h"

#include <cmath>

IconAndTextButton::IconAndTextButton() : ButtonComponent ("DoubleTextButton")
{
    label.setJustificationType (juce::Justification::centredTop);
    label.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (label);
}

void IconAndTextButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    ButtonComponent::paintButton (g, highlighted, down);
    if (icon != nullptr)
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred, 1.0f);
}

void IconAndTextButton::resized()
{
    const float split = juce::jmin ((float) getHeight(), 0.55f * (float) getHeight());
    // At height 100 the split is 55, so the icon area runs from 13 to 47, ending 8 above the
    // caption; the inner limits stop its height going negative on low buttons.
    iconArea = { 0.0f, 13.0f, (float) getWidth(), juce::jmax (0.0f, juce::jmax (0.0f, split - 13.0f) - 8.0f) };
    const int top = (int) std::nearbyint (split);
    label.setBounds (0, top, getWidth(), getHeight() - top);
}
