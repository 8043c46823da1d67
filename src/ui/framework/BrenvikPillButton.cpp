/*
 * Paints a fully rounded button whose look-and-feel is a member of the button itself; the toggle
 * state selects between the colours set in the constructor.
 */
#include "ui/framework/BrenvikPillButton.h"

#include "ui/framework/LumoColors.h"

void BrenvikPillButton::BrenvikPillButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                                            const juce::Colour& colour, bool, bool)
{
    const float h = (float) button.getHeight();
    g.setColour (colour);
    // A radius of half the height makes the ends semicircles: 30 px high gives 15.
    g.fillRoundedRectangle (0.0f, 0.0f, (float) button.getWidth(), h, h / 2.0f);
}

juce::Font BrenvikPillButton::BrenvikPillButtonLookAndFeel::getTextButtonFont (juce::TextButton& button, int)
{
    return getRegularFont().withHeight (0.5f * (float) button.getHeight());
}

BrenvikPillButton::BrenvikPillButton()
{
    setAlwaysOnTop (true);
    setLookAndFeel (&lookAndFeel);
    setColour (juce::TextButton::buttonColourId, juce::Colour (0xff323232));
    setColour (juce::TextButton::buttonOnColourId, LumoColors::AppBlue);
    setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    setColour (juce::TextButton::textColourOnId, juce::Colours::white);
}

BrenvikPillButton::~BrenvikPillButton()
{
    // The member look-and-feel is destroyed before the TextButton base, which must not keep
    // pointing to it.
    setLookAndFeel (nullptr);
}
