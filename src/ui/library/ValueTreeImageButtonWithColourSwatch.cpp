/*
 * Paints a cover button with a coloured swatch in its lower left corner and up to two location
 * marks on top. setMarks stores the colour and flags in the button, and the look reads them from
 * there when it paints, so several buttons can share one look. The swatch and marks are drawn
 * directly or through a kept picture, chosen by keepsDrawnPictures.
 */
#include "ui/library/ValueTreeImageButtonWithColourSwatch.h"

#include "ui/library/LibraryGlyphs.h"

#include <cmath>

using SwatchLnF = ValueTreeImageButtonWithColourSwatch::RoundedRectangleImageButtonWithColourSwatchLnF;

SwatchLnF::RoundedRectangleImageButtonWithColourSwatchLnF()
    : deviceIcon (LibraryGlyphs::create ("Glyphs/Device")), localIcon (LibraryGlyphs::create ("Glyphs/ Pad / 1"))
{
}

namespace
{
// The icon row: 4 px in, a 15 px box, 4 px, a second 15 px box, all 15 px
// high and 4 px above the bottom; each step clamped to what is left.
struct MarkRow
{
    // In an area of 100 by 100 at the origin the boxes span x 4 to 19 and 23 to 38, with their top
    // at 100 - 4 - 15 = 81. At a width of 20 the gap shrinks to 1 and the second box to 0.
    explicit MarkRow (juce::Rectangle<float> r)
    {
        const float a = juce::jmin (r.getWidth(), 4.0f);
        const float b = juce::jmin (r.getWidth() - a, 15.0f);
        const float c = juce::jmin (r.getWidth() - a - b, 4.0f);
        const float e = juce::jmin (r.getWidth() - a - b - c, 15.0f);
        const float d = juce::jmin (r.getHeight(), 4.0f);
        const float f = juce::jmin (r.getHeight() - d, 15.0f);
        const float top = r.getBottom() - d - f;
        first = { r.getX() + a, top, b, f };
        second = { r.getX() + a + b + c, top, e, f };
    }
    juce::Rectangle<float> first, second;
};
} // namespace

// Uses the same MarkRow as the painting, so the box and the drawn mark agree.
juce::Rectangle<float> SwatchLnF::getLocalMarkBox (juce::Rectangle<float> area)
{
    return MarkRow (area).first;
}

juce::Rectangle<float> SwatchLnF::getDeviceMarkBox (juce::Rectangle<float> area)
{
    return MarkRow (area).second;
}

void SwatchLnF::drawSwatchAndMarks (juce::Graphics& g, const ValueTreeImageButtonWithColourSwatch& swatch) const
{
    // Drawn in the button's own coordinates, so the swatch stays in the
    // cover's corner wherever the tile puts the button.
    const auto area = swatch.getLocalBounds().toFloat();
    const float w = area.getWidth();
    const float h = area.getHeight();
    g.setColour (swatch.swatchColour);
    // Mostly outside the button, which clips it: at 100 by 100 the ellipse spans x -60 to 60 and y
    // 75 to 175.
    g.fillEllipse (area.getX() - 0.6f * w, area.getY() + 0.75f * h, juce::jmax (1.2f * w, 0.0f), juce::jmax (h, 0.0f));

    const MarkRow row (area);
    // Each mark keeps its own box, so the device mark does not move left when the local one is
    // absent.
    if (swatch.isLocal && localIcon != nullptr)
        localIcon->drawWithin (g, row.first, juce::RectanglePlacement::centred, 1.0f);
    if (swatch.isOnDevice && deviceIcon != nullptr)
        deviceIcon->drawWithin (g, row.second, juce::RectanglePlacement::centred, 1.0f);
}

void SwatchLnF::drawImageButton (juce::Graphics& g, juce::Image* image, int imageX, int imageY, int imageW, int imageH,
                                 const juce::Colour& overlayColour, float imageOpacity, juce::ImageButton& button)
{
    // The cover goes first, so that the swatch and marks lie over it.
    RoundedRectangleImageButtonLnF::drawImageButton (g, image, imageX, imageY, imageW, imageH, overlayColour,
                                                     imageOpacity, button);

    auto* swatch = dynamic_cast<ValueTreeImageButtonWithColourSwatch*> (&button);
    if (swatch == nullptr)
        return;
    if (! keepsDrawnPictures)
    {
        drawSwatchAndMarks (g, *swatch);
        return;
    }
    // Kept for the corner the swatch and the marks cover only, so that the
    // see-through rest of the button is not blended again at each paint.
    const auto bounds = swatch->getLocalBounds();
    // Rounded outwards to take in the soft edge: 90 px high gives 67 for 67.5, and 64 px wide
    // gives a corner of 39 + 1 = 40.
    const int top = (int) std::floor (0.75f * (float) bounds.getHeight());
    PictureKey key;
    const MarkRow row (bounds.toFloat());
    const auto corner = bounds.withTop (top).withWidth ((int) std::ceil (0.6f * (float) bounds.getWidth()) + 1);
    // On a low button the marks reach above the swatch: at 40 px high the corner starts at 30 but
    // the marks at 21, so the union starts at 21.
    key.area = corner.getUnion (row.first.getUnion (row.second).getSmallestIntegerContainer()).getIntersection (bounds);
    key.colour = swatch->swatchColour.getARGB();
    // Gives each combination its own value, 0 to 3. Anything new that drawSwatchAndMarks depends
    // on must join the key, or a picture kept for another state could be shown.
    key.marks = (swatch->isLocal ? 1 : 0) + (swatch->isOnDevice ? 2 : 0);
    drawKept (g, key.area, key, {}, [&] (juce::Graphics& target) { drawSwatchAndMarks (target, *swatch); });
}

// The base receives ownership of the look; the cast relies on roundedLookAndFeel being the object
// made here.
ValueTreeImageButtonWithColourSwatch::ValueTreeImageButtonWithColourSwatch()
    : ValueTreeImageButton (std::make_unique<RoundedRectangleImageButtonWithColourSwatchLnF>()),
      swatchLookAndFeel (static_cast<RoundedRectangleImageButtonWithColourSwatchLnF&> (roundedLookAndFeel))
{
}

// The shared look is only referred to, so it must outlive the button.
ValueTreeImageButtonWithColourSwatch::ValueTreeImageButtonWithColourSwatch (
    RoundedRectangleImageButtonWithColourSwatchLnF& sharedLook)
    : ValueTreeImageButton (sharedLook), swatchLookAndFeel (sharedLook)
{
}

ValueTreeImageButtonWithColourSwatch::~ValueTreeImageButtonWithColourSwatch() = default;

void ValueTreeImageButtonWithColourSwatch::setMarks (juce::Colour colour, bool local, bool onDevice)
{
    // Unchanged values cost no repaint.
    if (colour == swatchColour && local == isLocal && onDevice == isOnDevice)
        return;
    swatchColour = colour;
    isLocal = local;
    isOnDevice = onDevice;
    repaint();
}
