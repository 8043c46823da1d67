#pragma once

#include "ui/framework/ButtonRowLookAndFeel.h"

/** The Major/Minor pair of the key dialog: two radio buttons side by side,
    with no separator between them. */
class MajorMinorButtons : public juce::Component
{
public:
    /** The row look without the untoggled background (and so no separator). */
    class MajMinButtonsLookAndFeel : public ButtonRowLookAndFeel
    {
    public:
        void drawUntoggledButtonBackground (juce::Graphics&, juce::Button&, juce::Rectangle<float>&) override {}
    };

    MajorMinorButtons();
    ~MajorMinorButtons() override;

    void resized() override;

    juce::TextButton majorButton { "Major" };
    juce::TextButton minorButton { "Minor" };

private:
    MajMinButtonsLookAndFeel scaleLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MajorMinorButtons)
};
