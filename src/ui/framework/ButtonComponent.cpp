/*
 * Draws the button by handing its colour and mouse state to the look-and-feel, which decides what
 * the background looks like.
 */
#include "ui/framework/ButtonComponent.h"

ButtonComponent::ButtonComponent (const juce::String& name) : juce::Button (name) {}

void ButtonComponent::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto colour =
        findColour (getToggleState() ? juce::TextButton::buttonOnColourId : juce::TextButton::buttonColourId);
    getLookAndFeel().drawButtonBackground (g, *this, colour, highlighted, down);
}
