/*
 * Lays out a caption beside a push button that paints its own background from two fixed colours,
 * so the colour passed to drawButtonBackground and the highlight state have no effect.
 */
#include "ui/settings/LabelAndSingleButton.h"

#include "ui/settings/SettingsRowLayout.h"

void LabelAndSingleButton::SingleButtonRowLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                                             const juce::Colour&, bool, bool down)
{
    g.setColour (down ? downColour : upColour);
    g.fillRoundedRectangle (button.getLocalBounds().toFloat(), 5.0f);
}

LabelAndSingleButton::LabelAndSingleButton (const juce::String& caption, const juce::String& buttonText)
    : label (caption, juce::Justification::centredLeft), button (buttonText)
{
    addAndMakeVisible (label);
    button.setLookAndFeel (&buttonLookAndFeel);
    addAndMakeVisible (button);
}

LabelAndSingleButton::~LabelAndSingleButton()
{
    // The look is declared after the button and so is destroyed first; the button must not keep
    // pointing to it.
    button.setLookAndFeel (nullptr);
}

void LabelAndSingleButton::resized()
{
    button.setBounds (SettingsRowLayout::trailingControl (getWidth(), getHeight()));
    label.setBounds (SettingsRowLayout::captionBesideControl (getWidth(), getHeight()));
}
