/*
 * Paints a row of toggle buttons so that the selected one is filled and the rest show at most a
 * short divider. Text and drawable buttons share drawButtonBackground, which passes untoggled ones
 * to a virtual method that a subclass can replace. The colour and mouse state handed in are
 * ignored; only the toggle state and the left connection count.
 */
#include "ui/framework/ButtonRowLookAndFeel.h"

void ButtonRowLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool,
                                                 bool)
{
    auto bounds = juce::Rectangle<float> (0.0f, 0.0f, (float) button.getWidth(), (float) button.getHeight());
    if (button.getToggleState())
    {
        g.setColour (selectedColour);
        g.fillRoundedRectangle (bounds, 5.0f);
        return;
    }
    drawUntoggledButtonBackground (g, button, bounds);
}

void ButtonRowLookAndFeel::drawUntoggledButtonBackground (juce::Graphics& g, juce::Button& button,
                                                          juce::Rectangle<float>& bounds)
{
    if (! button.isConnectedOnLeft())
        return;

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x54));
    // Centres the divider in the height, writing into the caller's rectangle: in a button 56 high,
    // a divider of 16 runs from y 20 to 36.
    bounds = { bounds.getX(), bounds.getY() + (bounds.getHeight() - dividerHeight) / 2.0f, bounds.getWidth(),
               dividerHeight };
    g.drawLine (bounds.getX(), bounds.getY(), bounds.getX(), bounds.getBottom(), 1.0f);
}

juce::Font ButtonRowLookAndFeel::getTextButtonFont (juce::TextButton& button, int)
{
    return button.getToggleState() ? getBoldFont().withHeight (20.0f) : getRegularFont().withHeight (18.0f);
}

void ButtonRowLookAndFeel::drawDrawableButtonBackground (juce::Graphics& g, juce::DrawableButton& button)
{
    drawButtonBackground (g, button, juce::Colours::transparentBlack, false, false);
}

juce::Rectangle<int> ButtonRowLookAndFeel::getDrawableButtonTextBounds (juce::DrawableButton& button, int textH)
{
    return { 2, button.getHeight() - textH - 7, button.getWidth() - 4, textH };
}
