/*
 * Draws a cover as a framed picture with a state-dependent tint, and can keep finished pictures
 * for reuse. drawImageButton either paints straight through drawFramedImage or goes by way of
 * drawKept, which paints when no kept picture matches and otherwise copies. A button owns its look
 * and feel or borrows a shared one; with its own it is buffered as a whole component instead.
 */
#include "ui/framework/ValueTreeImageButton.h"

#include <algorithm>

namespace
{
constexpr size_t maxKeptPictures = 48;

// Stops at the first pixel whose alpha is below 255, so a picture with transparent corners is
// usually settled at once.
bool hasNoSeeThroughPixel (const juce::Image& picture)
{
    const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            if (pixels.getPixelColour (x, y).getAlpha() != 0xff)
                return false;
    return true;
}
} // namespace

void ValueTreeImageButton::RoundedRectangleImageButtonLnF::drawFramedImage (juce::Graphics& g, const juce::Image& image,
                                                                            juce::Rectangle<int> area,
                                                                            juce::Colour overlayColour,
                                                                            float imageOpacity) const
{
    const auto t = juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit)
                       .getTransformToFit (image.getBounds().toFloat(), area.toFloat());
    // An opaque overlay would hide the image, so the image is skipped in that case.
    if (! overlayColour.isOpaque())
    {
        g.setOpacity (imageOpacity);
        g.drawImageTransformed (image, t, false);
    }
    if (! overlayColour.isTransparent())
    {
        g.setColour (overlayColour);
        // Passing true uses the image's alpha as a mask for the colour, so see-through parts of
        // the image are not tinted.
        g.drawImageTransformed (image, t, true);
    }

    const float f = frameThickness;
    const auto box = area.toFloat();
    g.setColour (juce::Colour (0xff000000));
    // With a frameThickness of 2, this line is 4 wide and centred 1 inside the edge, so it reaches
    // 3 inwards. The rectangle drawn next covers the outer 2, corners included.
    g.drawRoundedRectangle (box.getX() + f / 2.0f, box.getY() + f / 2.0f, juce::jmax (0.0f, box.getWidth() - f),
                            juce::jmax (0.0f, box.getHeight() - f), cornerSize, 2.0f * f);
    g.drawRect (box, f);
}

void ValueTreeImageButton::RoundedRectangleImageButtonLnF::drawKept (juce::Graphics& g, juce::Rectangle<int> area,
                                                                     PictureKey key, const juce::Image& source,
                                                                     const std::function<void (juce::Graphics&)>& draw)
{
    // A copy drawn at one pixel a unit only: a scaled display draws afresh.
    if (area.isEmpty() || g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f)
    {
        draw (g);
        return;
    }
    // Part of the key, so that a changed corner or frame does not bring back a picture drawn with
    // the old values.
    key.corner = cornerSize;
    key.frame = frameThickness;
    auto found = std::find_if (kept.begin(), kept.end(), [&key] (const Kept& k) { return k.key == key; });
    if (found == kept.end())
    {
        juce::Image picture (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
        {
            // The inner scope ends this context before the pixels are read below.
            juce::Graphics pg (picture);
            // The draw function works in button coordinates; this shift moves an area at (10, 4)
            // to the picture's origin.
            pg.setOrigin (-area.getPosition());
            draw (pg);
        }
        // A picture with no see-through pixel is kept without its alpha
        // channel: it is then copied onto the screen instead of blended.
        if (hasNoSeeThroughPixel (picture))
            picture = picture.convertedToFormat (juce::Image::RGB);
        ++numPicturesDrawn;
        // New pictures are added at the back, so the front one is the oldest added, however
        // recently it was used.
        if (kept.size() >= maxKeptPictures)
            kept.erase (kept.begin());
        kept.push_back ({ key, picture, source });
        // Erasing and adding may invalidate the iterator, so it is taken anew.
        found = std::prev (kept.end());
    }
    // The image opacity is already part of the kept picture and must not be applied twice.
    g.setOpacity (1.0f);
    g.drawImageAt (found->picture, area.getX(), area.getY());
}

void ValueTreeImageButton::RoundedRectangleImageButtonLnF::drawImageButton (
    juce::Graphics& g, juce::Image* image, int imageX, int imageY, int imageW, int imageH,
    const juce::Colour& overlayColour, float imageOpacity, juce::ImageButton& button)
{
    // Applied before the key is filled, so enabled and disabled states get separate kept pictures.
    if (! button.isEnabled())
        imageOpacity *= 0.3f;
    const juce::Rectangle<int> area (imageX, imageY, imageW, imageH);
    const auto draw = [&] (juce::Graphics& target)
    { drawFramedImage (target, *image, area, overlayColour, imageOpacity); };
    if (! keepsDrawnPictures)
    {
        draw (g);
        return;
    }
    PictureKey key;
    // Identifies the source by its pixel data object, so Image copies sharing the same pixels also
    // share a kept picture.
    key.source = image->getPixelData();
    key.area = area;
    key.colour = overlayColour.getARGB();
    key.opacity = imageOpacity;
    drawKept (g, area, key, *image, draw);
}

ValueTreeImageButton::ValueTreeImageButton() : ValueTreeImageButton (std::make_unique<RoundedRectangleImageButtonLnF>())
{
}

// The reference is taken from ownLookAndFeel, so that member has to be declared first, and ownLook
// must not be null.
ValueTreeImageButton::ValueTreeImageButton (std::unique_ptr<RoundedRectangleImageButtonLnF> ownLook)
    : ValueTreeButton (static_cast<juce::Button&> (*this)), ownLookAndFeel (std::move (ownLook)),
      roundedLookAndFeel (*ownLookAndFeel)
{
    setLookAndFeel (&roundedLookAndFeel);
    setBufferedToImage (true);
}

// Takes no ownership: sharedLook has to outlive the button.
ValueTreeImageButton::ValueTreeImageButton (RoundedRectangleImageButtonLnF& sharedLook)
    : ValueTreeButton (static_cast<juce::Button&> (*this)), roundedLookAndFeel (sharedLook)
{
    setLookAndFeel (&roundedLookAndFeel);
}

ValueTreeImageButton::~ValueTreeImageButton()
{
    // Detached before the members go, since an owned look and feel is destroyed ahead of the base
    // classes.
    setLookAndFeel (nullptr);
}

void ValueTreeImageButton::setCoverImage (const juce::Image& cover)
{
    // One cover serves all three states: untinted normally, 20 percent white under the mouse and
    // 20 percent black while pressed. It is rescaled in proportion, and the button keeps its size.
    setImages (false, true, true, cover, 1.0f, juce::Colours::transparentWhite, cover, 1.0f,
               juce::Colours::white.withAlpha ((juce::uint8) 0x33), cover, 1.0f,
               juce::Colours::black.withAlpha ((juce::uint8) 0x33));
}
