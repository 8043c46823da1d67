#pragma once

#include "ui/framework/BrenvikLookAndFeel.h"
#include "ui/settings/LabelWithRegularFont.h"

/** A settings row: a caption and one push button at its right end, dark
    grey, blue only while held down. The owner sets the button's onClick. */
class LabelAndSingleButton : public juce::Component
{
public:
    /** The push button's look: a rounded fill, blue only while held down. */
    class SingleButtonRowLookAndFeel : public BrenvikLookAndFeel
    {
    public:
        SingleButtonRowLookAndFeel() = default;

        void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                   bool highlighted, bool down) override;

        static inline const juce::Colour downColour { 0xff1ebeff };
        static inline const juce::Colour upColour { 0xff323232 };

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SingleButtonRowLookAndFeel)
    };

    LabelAndSingleButton (const juce::String& caption, const juce::String& buttonText);
    ~LabelAndSingleButton() override;

    void resized() override;

    LabelWithRegularFont label;
    juce::TextButton button;
    SingleButtonRowLookAndFeel buttonLookAndFeel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabelAndSingleButton)
};
