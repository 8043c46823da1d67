/*
 * Draws a cover picture inside a rounded square and tints that square for the button's state. The
 * constructor loads the image once from its file, so painting only reads the stored copy.
 */
#include "ui/library/SelectableImage.h"

#include "content/library/MediaEntry.h"

SelectableImage::SelectableImage (const juce::File& pictureFile)
    : juce::Button ({}), file (pictureFile), image (MediaEntry::loadImageFile (pictureFile))
{
}

void SelectableImage::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto side = juce::jmin (getWidth(), getHeight());
    const auto centre = getLocalBounds().getCentre();
    const juce::Rectangle<float> square ((float) (centre.x - side / 2), (float) (centre.y - side / 2), (float) side,
                                         (float) side);
    juce::Path rounded;
    rounded.addRoundedRectangle (square, 10.0f);

    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (rounded);

    if (image.isValid())
    {
        // The smaller ratio keeps the whole picture visible: 400 by 200 in a square of 100 gives a
        // scale of 0.25 and a picture of 100 by 50, centred.
        const auto scale =
            juce::jmin (square.getWidth() / (float) image.getWidth(), square.getHeight() / (float) image.getHeight());
        const auto w = (float) image.getWidth() * scale;
        const auto h = (float) image.getHeight() * scale;
        g.drawImage (image, square.withSizeKeepingCentre (w, h));
    }

    // With neither state set there is no tint to fill, so painting ends here.
    if (highlighted)
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x4c));
    else if (down)
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x99));
    else
        return;
    g.fillPath (rounded);
}
