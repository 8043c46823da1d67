#pragma once

#include "ui/framework/BrenvikLookAndFeel.h"

/** A pill-shaped toggle (the library's filter pills): grey when off, the
    house blue when on, white text in both states. */
class BrenvikPillButton : public juce::TextButton
{
public:
    class BrenvikPillButtonLookAndFeel : public BrenvikLookAndFeel
    {
    public:
        void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& colour,
                                   bool highlighted, bool down) override;
        juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    };

    BrenvikPillButton();
    ~BrenvikPillButton() override;

private:
    BrenvikPillButtonLookAndFeel lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrenvikPillButton)
};
