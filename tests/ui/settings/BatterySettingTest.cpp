/*
 * Checks the battery row on its own: the text and glyph that follow from a percentage, and where
 * its parts sit at a normal and a tiny width.
 */
#include "ui/settings/BatterySetting.h"

#include <gtest/gtest.h>

TEST (BatterySetting, ShowsThePercentageAndTheGlyphOfItsBand)
{
    BatterySetting row;
    EXPECT_EQ (row.getIcon(), nullptr) << "no glyph before the first charge";
    EXPECT_EQ (row.percentLabel.getText(), "%");

    // The values sit on both sides of the band edges: 80 is still full and 79 is not, 31 is middle
    // and 30 low. -5 is shown as it is, not raised to 0.
    const struct
    {
        int percent;
        const char* text;
        const char* glyph;
    } cases[] = {
        { 100, "100%", "Glyphs/BatteryFull" }, { 80, "80%", "Glyphs/BatteryFull" }, { 79, "79%", "Glyphs/BatteryMid" },
        { 31, "31%", "Glyphs/BatteryMid" },    { 30, "30%", "Glyphs/BatteryLow" },  { 0, "0%", "Glyphs/BatteryLow" },
        { -5, "-5%", "Glyphs/BatteryLow" },
    };
    for (const auto& c : cases)
    {
        row.setPercent (c.percent);
        EXPECT_EQ (row.percentLabel.getText(), c.text);
        EXPECT_EQ (row.getGlyphName(), c.glyph) << c.percent;
        EXPECT_NE (row.getIcon(), nullptr) << c.percent;
    }
}

TEST (BatterySetting, TheGlyphTakesTheLastTenPixelsAndThePercentageTheFiftyBeforeTheGap)
{
    BatterySetting row;
    row.setSize (400, 45);
    EXPECT_EQ (row.getIconArea(), juce::Rectangle<float> (390.0f, 10.0f, 10.0f, 25.0f));
    // The glyph starts at 390; after a gap of 5 the label ends at 385 and starts at 385 - 50 =
    // 335.
    EXPECT_EQ (row.percentLabel.getBounds(), juce::Rectangle<int> (335, 0, 50, 45));
    EXPECT_EQ (row.nameLabel.getBounds(), juce::Rectangle<int> (0, 0, 335, 45));

    row.setSize (8, 45); // narrower than the glyph
    EXPECT_EQ (row.getIconArea().getX(), -1.0f);
    EXPECT_EQ (row.percentLabel.getWidth(), 0);
}
