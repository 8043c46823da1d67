/*
 * Draws a button as a fixed grey key with its image inset by 15. The button owns its look and
 * feel, which paints the key first and the caption over it.
 */
#include "ui/framework/PlusMinusButton.h"

void PlusMinusButton::PlusMinusLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                                  const juce::Colour&, bool, bool)
{
    g.setColour (juce::Colour (0xff555555));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) button.getWidth(), (float) button.getHeight(), 8.0f);
}

void PlusMinusButton::PlusMinusLookAndFeel::drawDrawableButton (juce::Graphics& g, juce::DrawableButton& button, bool,
                                                                bool)
{
    drawButtonBackground (g, button, juce::Colours::transparentBlack, false, false);
    drawDrawableButtonCaption (g, button);
}

PlusMinusButton::PlusMinusButton (const juce::String& name, std::unique_ptr<juce::Drawable> image,
                                  juce::DrawableButton::ButtonStyle style)
    : juce::DrawableButton (name, style)
{
    setLookAndFeel (&lookAndFeel);
    // The button copies the drawable, so image may be freed when the constructor returns.
    setImages (image.get());
    setEdgeIndent (15);
}

PlusMinusButton::~PlusMinusButton()
{
    // The look and feel is a member and dies before the base class, so it is detached first.
    setLookAndFeel (nullptr);
}
