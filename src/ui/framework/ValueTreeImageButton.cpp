#include "ui/framework/ValueTreeImageButton.h"

void ValueTreeImageButton::RoundedRectangleImageButtonLnF::drawImageButton (
    juce::Graphics& g, juce::Image* image, int imageX, int imageY, int imageW, int imageH,
    const juce::Colour& overlayColour, float imageOpacity, juce::ImageButton& button)
{
    juce::LookAndFeel_V2::drawImageButton (g, image, imageX, imageY, imageW, imageH, overlayColour,
                                           imageOpacity, button);

    const float t = frameThickness;
    g.setColour (juce::Colour (0xff000000));
    g.drawRoundedRectangle ((float) imageX + t / 2.0f, (float) imageY + t / 2.0f,
                            juce::jmax (0.0f, (float) imageW - t), juce::jmax (0.0f, (float) imageH - t),
                            cornerSize, 2.0f * t);
    g.drawRect (juce::Rectangle<float> ((float) imageX, (float) imageY, (float) imageW, (float) imageH), t);
}

ValueTreeImageButton::ValueTreeImageButton() : ValueTreeButton (static_cast<juce::Button&> (*this))
{
    setLookAndFeel (&roundedLookAndFeel);
    setBufferedToImage (true);
}

ValueTreeImageButton::~ValueTreeImageButton()
{
    setLookAndFeel (nullptr);
}

void ValueTreeImageButton::setCoverImage (const juce::Image& cover)
{
    setImages (false, true, true, cover, 1.0f, juce::Colours::transparentWhite, cover, 1.0f,
               juce::Colours::white.withAlpha ((juce::uint8) 0x33), cover, 1.0f,
               juce::Colours::black.withAlpha ((juce::uint8) 0x33));
}
