/*
 * Checks library tiles and cover buttons without a window, by reading the bounds of their parts
 * and by painting them into images whose pixels are compared. Pixel tests paint a button, change
 * one thing and paint again, so the difference between the images is the effect of that change.
 * The last test counts the pictures drawn by a look that several buttons share, so its numbers
 * depend on the order of painting.
 */
#include "support/LibraryTestSupport.h"
#include "ui/library/ValueTreeImageButtonWithColourSwatch.h"

#include <gtest/gtest.h>

using namespace LibraryTestSupport;

namespace
{
// The component needs a size before the call, as the image takes its width and height. Pixel (x,
// y) of the result is the component's own (x, y), wherever it stands in a parent.
juce::Image paint (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, false);
    return image;
}

/** The smallest rectangle holding every pixel that differs between the two. */
juce::Rectangle<int> differingArea (const juce::Image& a, const juce::Image& b)
{
    // Stays empty when the images are equal. Pixels (23, 146) and (37, 160) alone would give 23,
    // 146, 15, 15. The loops run over the first image, so both must have the same size.
    juce::Rectangle<int> area;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                area = area.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1)
                                      : area.getUnion (juce::Rectangle<int> (x, y, 1, 1));
    return area;
}
} // namespace

TEST (LibraryTiles, RowAndGridTilesPlaceCoverNameAndMoreButton)
{
    const auto entry = makeEntry (SongEntry::SongEntryId, "Song");
    struct Case
    {
        const char* what;
        std::unique_ptr<LibraryTileBase> tile;
        juce::Rectangle<int> size, cover, more, name;
    };
    // In the row the name runs from 77 to 662, where the more button begins. In the grid tile the
    // square cover takes 165 of the 205 pixels of height and the name the other 40. At double size
    // each of these numbers doubles, so the parts scale with the tile.
    Case cases[] = {
        { "song row",
          std::make_unique<RowTile> (entry, juce::ValueTree(), juce::ValueTree(), nullptr, nullptr),
          { 700, 60 },
          { 12, 5, 51, 51 },
          { 662, 16, 28, 28 },
          { 77, 0, 585, 60 } },
        { "grid tile",
          std::make_unique<GridTile> (entry, juce::ValueTree(), juce::ValueTree(), nullptr, nullptr),
          { 165, 205 },
          { 0, 0, 165, 165 },
          { 139, 11, 12, 28 },
          { 0, 165, 165, 40 } },
        { "double-size grid tile",
          std::make_unique<GridTile> (entry, juce::ValueTree(), juce::ValueTree(), nullptr, nullptr),
          { 330, 410 },
          { 0, 0, 330, 330 },
          { 278, 22, 24, 56 },
          { 0, 330, 330, 80 } },
    };
    for (auto& c : cases)
    {
        c.tile->setSize (c.size.getWidth(), c.size.getHeight());
        EXPECT_EQ (c.tile->coverButton->getBounds(), c.cover) << c.what;
        EXPECT_EQ (c.tile->moreButton.getBounds(), c.more) << c.what;
        EXPECT_EQ (c.tile->nameLabel.getBounds(), c.name) << c.what;
    }

    // A tile too small for its parts gives none of them a negative size.
    for (auto& c : cases)
    {
        // Smaller than the 12 pixels left of the row's cover, so plain subtraction of insets would
        // go below zero.
        c.tile->setSize (10, 3);
        for (auto* child : c.tile->getChildren())
            EXPECT_TRUE (child->getWidth() >= 0 && child->getHeight() >= 0) << c.what;
    }
}

TEST (LibraryTiles, ASelectedTileFillsItselfBlueBehindItsParts)
{
    GridTile tile (makeEntry (PresetEntry::PresetEntryId, "P"), {}, {}, nullptr, nullptr);
    tile.setSize (165, 205);
    // This point lies in the name strip, below the 165 pixels of the cover, so the cover can't
    // hide the fill.
    EXPECT_EQ (paint (tile).getPixelAt (80, 200), juce::Colour (0xff000000));
    tile.setSelected (true);
    EXPECT_EQ (paint (tile).getPixelAt (80, 200), juce::Colour (0xff1ebeff));
}

TEST (LibraryTiles, SwatchCoverDrawsThePartColourAndEachMarkInItsOwnPlace)
{
    using LnF = ValueTreeImageButtonWithColourSwatch::RoundedRectangleImageButtonWithColourSwatchLnF;
    const juce::Rectangle<float> cover (0, 0, 165, 165);
    // Both boxes end 4 pixels above the bottom, 165 - 4 - 15 = 146, and the device box starts 4
    // after the local one, 4 + 15 + 4 = 23.
    EXPECT_EQ (LnF::getLocalMarkBox (cover), juce::Rectangle<float> (4, 146, 15, 15));
    EXPECT_EQ (LnF::getDeviceMarkBox (cover), juce::Rectangle<float> (23, 146, 15, 15));
    // A small cover cuts the box off at its edges: 30 - 23 leaves a width of 7, and a top of 10 -
    // 19 = -9 leaves 6 of the 15 rows.
    EXPECT_EQ (LnF::getDeviceMarkBox ({ 0, 0, 30, 10 }), juce::Rectangle<float> (23, 0, 7, 6));

    juce::Image picture (juce::Image::RGB, 64, 64, true);
    picture.clear (picture.getBounds(), juce::Colour (0xff808080));

    // The button stands away from its parent's origin: the swatch stays in its own corner.
    juce::Component parent;
    parent.setSize (300, 300);
    ValueTreeImageButtonWithColourSwatch button;
    button.setImages (false, true, true, picture, 1.0f, {}, picture, 1.0f, {}, picture, 1.0f, {});
    parent.addAndMakeVisible (button);
    button.setBounds (40, 30, 165, 165);

    button.setMarks (juce::Colour (0xff19dcb4), false, false);
    const auto swatchOnly = paint (button);
    EXPECT_EQ (swatchOnly.getPixelAt (3, 130), juce::Colour (0xff19dcb4));
    EXPECT_EQ (swatchOnly.getPixelAt (120, 60), juce::Colour (0xff808080));

    button.setMarks (juce::Colour (0xff19dcb4), false, true);
    // The swatch is the same in both paintings, so only the pixels of the mark can differ.
    const auto deviceMark = differingArea (swatchOnly, paint (button));
    EXPECT_FALSE (deviceMark.isEmpty());
    EXPECT_TRUE (juce::Rectangle<int> (23, 146, 15, 15).contains (deviceMark)) << deviceMark.toString();

    button.setMarks (juce::Colour (0xff19dcb4), true, false);
    const auto localMark = differingArea (swatchOnly, paint (button));
    EXPECT_FALSE (localMark.isEmpty());
    EXPECT_TRUE (juce::Rectangle<int> (4, 146, 15, 15).contains (localMark)) << localMark.toString();
}

TEST (LibraryTiles, CoversOfASharedLookAreDrawnOnceAndLookAsCoversDrawnAlone)
{
    using Look = ValueTreeImageButtonWithColourSwatch::RoundedRectangleImageButtonWithColourSwatchLnF;
    juce::Image picture (juce::Image::RGB, 64, 64, true);
    {
        juce::Graphics g (picture);
        g.setGradientFill ({ juce::Colours::orange, 0, 0, juce::Colours::navy, 64, 64, false });
        g.fillAll();
    }
    // Declared before the covers that refer to it, so it is destroyed after them.
    Look shared;
    shared.cornerSize = 6.0f;
    shared.frameThickness = 1.3f;
    shared.keepsDrawnPictures = true;

    ValueTreeImageButtonWithColourSwatch alone;
    alone.swatchLookAndFeel.cornerSize = 6.0f;
    alone.swatchLookAndFeel.frameThickness = 1.3f;
    std::vector<std::unique_ptr<ValueTreeImageButtonWithColourSwatch>> covers;
    for (int i = 0; i < 3; ++i)
        covers.push_back (std::make_unique<ValueTreeImageButtonWithColourSwatch> (shared));
    // Picture, colour, marks and size are equal for all, which is what lets the three covers share
    // their drawn pictures.
    for (auto* button : { covers[0].get(), covers[1].get(), covers[2].get(), &alone })
    {
        button->setCoverImage (picture);
        button->setMarks (juce::Colour (0xffeb5aaf), true, true);
        button->setSize (165, 165);
    }
    EXPECT_EQ (&covers[0]->getLookAndFeel(), &shared);
    EXPECT_EQ (covers[0]->getCachedComponentImage(), nullptr);

    const auto reference = paint (alone);
    // The largest difference in any colour channel of any pixel. A step of 1 is allowed below,
    // since drawing through a kept picture can round differently from drawing directly.
    const auto largestDifference = [&] (const juce::Image& image)
    {
        int largest = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto a = image.getPixelAt (x, y), b = reference.getPixelAt (x, y);
                for (auto d : { a.getRed() - b.getRed(), a.getGreen() - b.getGreen(), a.getBlue() - b.getBlue(),
                                a.getAlpha() - b.getAlpha() })
                    largest = std::max (largest, std::abs (d));
            }
        return largest;
    };
    for (int i = 0; i < 3; ++i)
        EXPECT_LE (largestDifference (paint (*covers[(size_t) i])), 1) << i;
    // The framed cover and the swatch with its marks, once for all three.
    EXPECT_EQ (shared.getNumPicturesDrawn(), 2);

    // Only the local mark goes, so the framed cover is reused and one new swatch picture is drawn:
    // 2 + 1 = 3. The third cover still finds the earlier swatch.
    covers[1]->setMarks (juce::Colour (0xffeb5aaf), false, true);
    paint (*covers[1]);
    paint (*covers[2]);
    EXPECT_EQ (shared.getNumPicturesDrawn(), 3);
}
