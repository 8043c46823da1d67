#pragma once

#include "ui/framework/BrenvikLookAndFeel.h"

/** Look of a row of toggle buttons: the selected button is a filled blue
    rounded rectangle, the others are separated by short hairlines on the
    seams where a button is connected on its left. */
class ButtonRowLookAndFeel : public BrenvikLookAndFeel
{
public:
    ButtonRowLookAndFeel() = default;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    void drawDrawableButtonBackground (juce::Graphics& g, juce::DrawableButton& button) override;
    juce::Rectangle<int> getDrawableButtonTextBounds (juce::DrawableButton& button, int textHeight) override;

    virtual void drawUntoggledButtonBackground (juce::Graphics& g, juce::Button& button,
                                                juce::Rectangle<float>& bounds);

    float dividerHeight = 16.0f;

    static inline const juce::Colour selectedColour { 0xff1ebeff };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ButtonRowLookAndFeel)
};
