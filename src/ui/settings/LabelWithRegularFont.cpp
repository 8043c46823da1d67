/*
 * Sets up a borderless label that carries its own look and feel, with the font height set before
 * the look is attached.
 */
#include "ui/settings/LabelWithRegularFont.h"

LabelWithRegularFont::LabelWithRegularFont (const juce::String& text, juce::Justification justification,
                                            float fontHeight)
    : juce::Label ({}, {})
{
    lookAndFeel.fontHeight = fontHeight;
    setText (text, juce::dontSendNotification);
    setJustificationType (justification);
    setBorderSize (juce::BorderSize<int> (0));
    setLookAndFeel (&lookAndFeel);
}

LabelWithRegularFont::~LabelWithRegularFont()
{
    // The look is a member and is destroyed before the juce::Label base.
    setLookAndFeel (nullptr);
}
