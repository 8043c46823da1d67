#pragma once

#include "ui/framework/ValueTreeButton.h"

/** An image button that shows an entry's cover picture with a rounded black
    frame and calls back with the entry's tree when clicked. */
class ValueTreeImageButton : public juce::ImageButton, public ValueTreeButton
{
public:
    /** Masks the image's corners to a rounded shape in black and gives it a
        black edge. */
    class RoundedRectangleImageButtonLnF : public juce::LookAndFeel_V4
    {
    public:
        void drawImageButton (juce::Graphics& g, juce::Image* image, int imageX, int imageY, int imageW,
                              int imageH, const juce::Colour& overlayColour, float imageOpacity,
                              juce::ImageButton& button) override;

        float cornerSize = 0.0f;
        float frameThickness = 0.0f;
    };

    ValueTreeImageButton();
    ~ValueTreeImageButton() override;

    /** Shows the cover scaled to the button with its proportions kept,
        lightened under the mouse and darkened while pressed. */
    void setCoverImage (const juce::Image& cover);

    RoundedRectangleImageButtonLnF roundedLookAndFeel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueTreeImageButton)
};
