#pragma once

#include "ui/framework/ValueTreeImageButton.h"

#include <memory>

/** A preset's cover: the framed image with a quarter ellipse in the part's
    colour in its bottom-left corner and, over it, a mark for a copy on this
    computer and one for a copy on the instrument. */
class ValueTreeImageButtonWithColourSwatch : public ValueTreeImageButton
{
public:
    /** Draws the framed cover, then the swatch and the marks of the button. */
    class RoundedRectangleImageButtonWithColourSwatchLnF : public ValueTreeImageButton::RoundedRectangleImageButtonLnF
    {
    public:
        RoundedRectangleImageButtonWithColourSwatchLnF();

        void drawImageButton (juce::Graphics& g, juce::Image* image, int imageX, int imageY, int imageW, int imageH,
                              const juce::Colour& overlayColour, float imageOpacity,
                              juce::ImageButton& button) override;

        /** Where the two marks go on a button of that size: 15 x 15 boxes, 4
            pixels above the bottom edge, at 4 and 23 pixels from the left. */
        static juce::Rectangle<float> getLocalMarkBox (juce::Rectangle<float> buttonArea);
        static juce::Rectangle<float> getDeviceMarkBox (juce::Rectangle<float> buttonArea);

        std::unique_ptr<juce::Drawable> deviceIcon, localIcon;

    private:
        void drawSwatchAndMarks (juce::Graphics& g, const ValueTreeImageButtonWithColourSwatch& swatch) const;
    };

    /** With a look of its own. */
    ValueTreeImageButtonWithColourSwatch();
    /** With a look many buttons share, which must outlive the button. */
    explicit ValueTreeImageButtonWithColourSwatch (RoundedRectangleImageButtonWithColourSwatchLnF& sharedLook);
    ~ValueTreeImageButtonWithColourSwatch() override;

    /** Sets the swatch colour and the two marks, repainting on a change. */
    void setMarks (juce::Colour colour, bool local, bool onDevice);

    RoundedRectangleImageButtonWithColourSwatchLnF& swatchLookAndFeel;
    juce::Colour swatchColour { juce::Colours::red };
    bool isLocal = false;
    bool isOnDevice = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueTreeImageButtonWithColourSwatch)
};
