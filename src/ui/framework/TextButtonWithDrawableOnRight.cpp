/*
 * Paints a row's text and optional bottom line itself and tells the base class where the drawing
 * goes. The text box and the image column are both measured from the row's width.
 */
#include "ui/framework/TextButtonWithDrawableOnRight.h"

#include "ui/framework/BrenvikLookAndFeel.h"

TextButtonWithDrawableOnRight::TextButtonWithDrawableOnRight (const juce::String& name,
                                                              juce::Justification justification)
    : juce::DrawableButton (name, juce::DrawableButton::ImageAboveTextLabel), textJustification (justification)
{
}

void TextButtonWithDrawableOnRight::paintButton (juce::Graphics& g, bool, bool)
{
    g.setFont (BrenvikLookAndFeel::getRegularFont().withHeight (19.0f));
    // A disabled row keeps its colour at 40 percent alpha.
    g.setColour (isEnabled() ? textColour : textColour.withAlpha ((juce::uint8) 0x66));
    g.drawFittedText (getButtonText(), textX, 0, getWidth() - 60, getHeight(), textJustification, 1);

    if (drawBottomLine)
    {
        g.setColour (juce::Colour (0xff414141));
        // Centred on the bottom edge, so half of the thickness of 4 falls inside the row.
        g.drawLine (0.0f, (float) getHeight(), (float) getWidth(), (float) getHeight(), 4.0f);
    }
}

juce::Rectangle<float> TextButtonWithDrawableOnRight::getImageBounds() const
{
    // With a width of 300 and no indent the image spans 264 to 284, clear of the text, which ends
    // at 255.
    const int r = getWidth() - juce::jmin (getWidth(), 16);
    const int c = juce::jmin (r, 20);
    const int indent = getEdgeIndent();
    return { (float) (r - c + indent), (float) indent, (float) juce::jmax (0, c - 2 * indent),
             (float) juce::jmax (0, getHeight() - 2 * indent) };
}
