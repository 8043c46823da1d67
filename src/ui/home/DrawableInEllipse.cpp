#include "ui/home/DrawableInEllipse.h"

DrawableInEllipse::DrawableInEllipse (std::unique_ptr<juce::Drawable> image, juce::Colour ellipseColour)
    : drawable (std::move (image)), colour (ellipseColour)
{
    setInterceptsMouseClicks (false, false);
}

juce::Rectangle<float> DrawableInEllipse::getImageArea() const
{
    return getLocalBounds().toFloat().withSizeKeepingCentre (imageSize, imageSize);
}

void DrawableInEllipse::paint (juce::Graphics& g)
{
    if (drawable != nullptr)
        drawable->drawWithin (g, getImageArea(), juce::RectanglePlacement::centred, 1.0f);

    // The disc lies over the drawing; its colour is translucent, so the
    // drawing shows through tinted.
    g.setColour (colour);
    g.fillEllipse (getLocalBounds().toFloat());
}
