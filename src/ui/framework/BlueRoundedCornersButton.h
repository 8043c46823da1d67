#pragma once

#include "ui/framework/BrenvikLookAndFeel.h"

/** The blue action button with bold text (OK, CANCEL, share). */
class BlueRoundedCornersButton : public juce::TextButton
{
public:
    static inline const juce::Colour blue { 0xff1ebeff };

    /** Bold house font at height 19 on the version-4 button background. */
    class ShareButtonLookAndFeel : public BrenvikLookAndFeel
    {
    public:
        juce::Font getTextButtonFont (juce::TextButton&, int) override { return getBoldFont().withHeight (19.0f); }
    };

    BlueRoundedCornersButton();
    ~BlueRoundedCornersButton() override;

private:
    ShareButtonLookAndFeel lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BlueRoundedCornersButton)
};
