/*
 * Checks the table of built-in glyphs from three sides: the drawing data against the listed size,
 * the lookup by title, and recolouring. Glyphs are rendered into off-screen images and judged by
 * counting pixels, so no window is needed. The last test lays the whole table out on one contact
 * sheet and writes it as a PNG under the build folder. That sheet is meant for looking at; the
 * test itself only requires that the glyphs load and the file is written.
 */
#include "ui/framework/GlyphSet.h"
#include "ui/framework/BrenvikLookAndFeel.h"
#include "ui/framework/LumoColors.h"

#include <gtest/gtest.h>

#include <iostream>
#include <set>

namespace
{
juce::Image render (const juce::Drawable& drawable, int width, int height)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    // Scales the drawing to fit the image and keeps its proportions, so a different aspect ratio
    // leaves transparent margins.
    drawable.drawWithin (g, juce::Rectangle<float> ((float) width, (float) height), juce::RectanglePlacement::centred,
                         1.0f);
    return image;
}

/** How many pixels of the image are near this colour (alpha ignored). */
int pixelsNear (const juce::Image& image, juce::Colour colour)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            // Skips pixels with an alpha of 200 or less, which drops the fainter antialiased
            // edges. A channel may differ by 7 but not by 8.
            if (p.getAlpha() > 200 && std::abs (p.getRed() - colour.getRed()) < 8 &&
                std::abs (p.getGreen() - colour.getGreen()) < 8 && std::abs (p.getBlue() - colour.getBlue()) < 8)
                ++count;
        }
    return count;
}

/** The folder the screenshots of this area go to, inside the build folder. */
juce::File screenshotFolder()
{
    // The test runner lives in <build>/tests.
    const auto build =
        juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory().getParentDirectory();
    return build.getChildFile ("screenshots").getChildFile ("glyphs");
}
} // namespace

TEST (GlyphSet, EveryGlyphDrawsInsideItsBoxAndIsFoundByItsTitle)
{
    std::set<juce::String> names;
    // Iterates by reference because the lookup below is compared with &info; a copy would have a
    // different address and never match.
    for (const auto& info : GlyphSet::all())
    {
        SCOPED_TRACE (info.name.toStdString());
        EXPECT_TRUE (names.insert (info.name).second) << "listed twice";

        auto drawable = juce::Drawable::createFromImageData (info.data, (size_t) info.dataSize);
        ASSERT_NE (drawable, nullptr);
        // The listed size is the drawing's own box, so a view that lays it out at that size shows it as drawn.
        auto* composite = dynamic_cast<juce::DrawableComposite*> (drawable.get());
        ASSERT_NE (composite, nullptr);
        const auto box = composite->getContentArea();
        EXPECT_EQ (box, juce::Rectangle<float> ((float) info.width, (float) info.height));

        // Something is drawn, and nothing reaches past the box (strokes included).
        const auto inked = drawable->getDrawableBounds();
        EXPECT_FALSE (inked.isEmpty());
        // The margin of 0.01 only absorbs floating-point rounding in the path bounds.
        EXPECT_TRUE (box.expanded (0.01f).contains (inked)) << inked.toString();
        const auto image = render (*drawable, info.width * 4, info.height * 4);
        EXPECT_FALSE (image.getBounds().isEmpty());
        // Bounds alone could come from shapes with a transparent fill, so at least one visible
        // pixel is required too. Both loops stop at the first one.
        bool anyInk = false;
        for (int y = 0; y < image.getHeight() && ! anyInk; ++y)
            for (int x = 0; x < image.getWidth() && ! anyInk; ++x)
                anyInk = image.getPixelAt (x, y).getAlpha() > 0;
        EXPECT_TRUE (anyInk);

        for (const auto& form : { info.name, "Glyphs/" + info.name, "Glyphs / " + info.name })
            EXPECT_EQ (GlyphSet::find (form), &info) << form;
    }
}

TEST (GlyphSet, TitlesWithSpacesAndNestedFoldersFindTheirGlyph)
{
    struct Case
    {
        const char* title;
        const char* name; // nullptr: unknown
    };
    // The leading "Glyphs" folder and the spaces are dropped and the remaining parts joined, so
    // "Glyphs/ Pad / 1" becomes "Pad1". An empty title and a bare folder find nothing.
    const Case cases[] = {
        { "Glyphs / HeroPower", "HeroPower" },
        { "Glyphs/ Pad / 1", "Pad1" },
        { "Glyphs/Mode/Bass/Active", "ModeBassActive" },
        { "Glyphs/BatteryMid", "BatteryMid" },
        { "Glyphs/Nothing", nullptr },
        { "", nullptr },
        { "Glyphs/", nullptr },
    };
    for (const auto& c : cases)
    {
        const auto* info = GlyphSet::find (c.title);
        // Both sides become strings, with "(none)" standing for null, so a mismatch prints
        // readable names and a null pointer is not dereferenced.
        EXPECT_EQ (info == nullptr ? juce::String ("(none)") : info->name,
                   c.name == nullptr ? juce::String ("(none)") : juce::String (c.name))
            << c.title;
    }
    EXPECT_EQ (GlyphSet::createDrawable ("Glyphs/Nothing"), nullptr);
}

TEST (GlyphSet, ADrawableIsRecolouredFromWhite)
{
    const auto red = juce::Colour (0xffff2d55);
    const auto white = render (*GlyphSet::createDrawable ("Glyphs/Delete"), 112, 112);
    const auto recoloured = render (*GlyphSet::createDrawable ("Glyphs/Delete", red), 112, 112);
    // Requiring more than 100 white pixels keeps the last comparison from passing as 0 == 0. That
    // comparison shows that recolouring changes the colour but not the shape.
    EXPECT_GT (pixelsNear (white, juce::Colours::white), 100);
    EXPECT_EQ (pixelsNear (white, red), 0);
    EXPECT_EQ (pixelsNear (recoloured, juce::Colours::white), 0);
    EXPECT_EQ (pixelsNear (recoloured, red), pixelsNear (white, juce::Colours::white));
}

TEST (GlyphScreenshots, TheWholeSetOnTheDarkBackground)
{
    // Each glyph at the size the views draw it at, and at twice that, with its name below.
    constexpr int cellWidth = 170, cellHeight = 150, columns = 8;
    const auto& glyphs = GlyphSet::all();
    // Rounds up so that a partly filled last row still gets space: 8 glyphs give 15 / 8 = 1 row, 9
    // give 16 / 8 = 2.
    const int rows = ((int) glyphs.size() + columns - 1) / columns;
    juce::Image sheet (juce::Image::RGB, cellWidth * columns, cellHeight * rows, true);
    juce::Graphics g (sheet);
    g.fillAll (LumoColors::DarkModeBackground);

    for (int i = 0; i < (int) glyphs.size(); ++i)
    {
        const auto& info = glyphs[(size_t) i];
        // Cells fill row by row. Glyph 10 falls in column 2 of row 1, so its cell starts at (340,
        // 150) before the 6 px margin is taken off.
        const auto cell =
            juce::Rectangle<int> ((i % columns) * cellWidth, (i / columns) * cellHeight, cellWidth, cellHeight)
                .reduced (6);
        g.setColour (juce::Colours::white.withAlpha (0.06f));
        g.fillRoundedRectangle (cell.toFloat(), 6.0f);

        auto drawable = GlyphSet::createDrawable (info.name);
        ASSERT_NE (drawable, nullptr);
        // The 158x138 cell shrinks to 146x126, loses 16 px to the label and 2 px on each side,
        // which leaves 142x106 for the art.
        auto area = cell.reduced (6);
        auto label = area.removeFromBottom (16);
        auto art = area.reduced (2).toFloat();
        // Large pictures are shown scaled down to fit the cell; the rest at 1x and 2x side by side.
        const float scale2 =
            juce::jmin (2.0f, art.getWidth() * 0.6f / (float) info.width, art.getHeight() / (float) info.height);
        // The small copy is half the large one. A 28x28 glyph gets scales 2 and 1, while a 200x100
        // one is limited by 142 * 0.6 / 200 to 0.426 and 0.213. Together with the gap, the pair
        // needs at most 85.2 + 42.6 + 10 = 137.8 of the 142 px.
        const float scale1 = juce::jmin (1.0f, scale2 / 2.0f);
        const auto big = juce::Rectangle<float> ((float) info.width * scale2, (float) info.height * scale2);
        const auto small = juce::Rectangle<float> ((float) info.width * scale1, (float) info.height * scale1);
        const float gap = 10.0f;
        // Centres the pair as one block: for a 28 px wide glyph it is 28 + 10 + 56 = 94 wide and
        // starts 47 px left of the middle.
        const float left = art.getCentreX() - (small.getWidth() + gap + big.getWidth()) / 2.0f;
        drawable->drawWithin (g, small.withPosition (left, art.getCentreY() - small.getHeight() / 2.0f),
                              juce::RectanglePlacement::centred, 1.0f);
        drawable->drawWithin (
            g, big.withPosition (left + small.getWidth() + gap, art.getCentreY() - big.getHeight() / 2.0f),
            juce::RectanglePlacement::centred, 1.0f);

        g.setColour (LumoColors::DimGreyTextColor);
        g.setFont (BrenvikLookAndFeel::getRegularFont().withHeight (13.0f));
        g.drawText (info.name + "  " + juce::String (info.width) + "x" + juce::String (info.height), label,
                    juce::Justification::centred, true);
    }

    const auto folder = screenshotFolder();
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("GlyphSet.png");
    // juce::FileOutputStream appends to an existing file, so an old sheet has to go first or the
    // new one would be written after it.
    file.deleteFile();
    {
        // The scope closes the stream, and so flushes it, before the file size is read below.
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (sheet, out));
    }
    std::cout << "Screenshot: " << file.getFullPathName() << std::endl;
    EXPECT_GT (file.getSize(), 0);
}
