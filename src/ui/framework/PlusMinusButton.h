#pragma once

#include "ui/framework/BrenvikLookAndFeel.h"

/** A grey rounded-rectangle key showing one drawing (tempo steps, export
    options). */
class PlusMinusButton : public juce::DrawableButton
{
public:
    /** Draws the grey key whatever the state, and the house caption rule. */
    class PlusMinusLookAndFeel : public BrenvikLookAndFeel
    {
    public:
        void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& colour,
                                   bool highlighted, bool down) override;
        void drawDrawableButton (juce::Graphics& g, juce::DrawableButton& button, bool highlighted, bool down) override;
    };

    PlusMinusButton (const juce::String& name, std::unique_ptr<juce::Drawable> image,
                     juce::DrawableButton::ButtonStyle style);
    ~PlusMinusButton() override;

private:
    PlusMinusLookAndFeel lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlusMinusButton)
};
