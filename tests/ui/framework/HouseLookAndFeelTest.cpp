/*
 * Calls the look-and-feel classes' font, layout and draw methods directly, with no window open.
 * Drawing tests paint into a transparent off-screen image through render and then read pixels
 * back, either one exact colour or the strongest alpha in a region. Font tests compare the
 * typeface apart from the height, so a wrong face and a wrong size fail separately. Each test
 * builds its own look-and-feel and components; where a test changes a component's state between
 * steps, later steps see the new state.
 */
#include "ui/framework/BrenvikLookAndFeel.h"
#include "ui/framework/ButtonRowLookAndFeel.h"
#include "ui/framework/RegularFontLabelLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
// The image is cleared on creation, so alpha found afterwards can only come from the paint
// function. Returning it by value is cheap because juce::Image shares its pixel data by reference.
juce::Image render (int w, int h, const std::function<void (juce::Graphics&)>& paint)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    paint (g);
    return image;
}

// Taking the maximum avoids having to know where a glyph or line lands: antialiased edges are
// weaker, but one fully covered pixel gives the real opacity. An empty area gives 0, and the right
// and bottom edges are exclusive.
int maxAlpha (const juce::Image& image, juce::Rectangle<int> area)
{
    int best = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            best = std::max (best, (int) image.getPixelAt (x, y).getAlpha());
    return best;
}

// The style has to be compared as well as the name, because weights of one family can share a
// family name. Height is ignored, so the same face at two sizes counts as equal.
bool sameTypeface (const juce::Font& a, const juce::Font& b)
{
    return a.getTypefaceName() == b.getTypefaceName() && a.getTypefaceStyle() == b.getTypefaceStyle();
}
} // namespace

TEST (HouseLookAndFeelTest, EmbeddedTypefacesLoadAsThreeDistinctWeights)
{
    const auto regular = BrenvikLookAndFeel::getRegularFont();
    const auto bold = BrenvikLookAndFeel::getBoldFont();
    const auto light = BrenvikLookAndFeel::getLightFont();
    for (const auto& f : { regular, bold, light })
    {
        EXPECT_TRUE (f.getTypefaceName().startsWith ("Inter")) << f.getTypefaceName();
        EXPECT_EQ (f.getHeight(), juce::Font().getHeight());
        EXPECT_GT (f.getStringWidthFloat ("Lumo"), 0.0f);
    }
    // All three pairs are needed: regular differing from bold and bold differing from light would
    // still allow regular and light to be the same face.
    EXPECT_FALSE (sameTypeface (regular, bold));
    EXPECT_FALSE (sameTypeface (regular, light));
    EXPECT_FALSE (sameTypeface (bold, light));

    BrenvikLookAndFeel lf;
    EXPECT_EQ (lf.colourMode, 1);
    // A default font names no particular face, so this checks what plain text resolves to under
    // the house look-and-feel: the regular weight.
    EXPECT_EQ (lf.getTypefaceForFont (juce::Font())->getName(), regular.getTypefaceName());
}

TEST (HouseLookAndFeelTest, MakingLookAndFeelsKeepsTheFrameworksTypefaceCache)
{
    // A screen of tiles makes dozens of look-and-feels; none may make every
    // font be looked up again.
    const auto before = juce::Font().getTypefacePtr();
    {
        // The objects die at the end of this block, so the check after it covers their destructors
        // as well as their constructors.
        BrenvikLookAndFeel house;
        RegularFontLabelLookAndFeel labels;
        ButtonRowLookAndFeel row;
    }
    // Pointers are compared, not names: a cleared cache would load a new typeface object with the
    // same name. Holding a reference in "before" keeps the old object alive, so a new one cannot
    // reuse its address.
    EXPECT_EQ (juce::Font().getTypefacePtr().get(), before.get());
}

TEST (HouseLookAndFeelTest, FontRulesOfTheHouseAndTheButtonRow)
{
    BrenvikLookAndFeel house;
    ButtonRowLookAndFeel row;
    RegularFontLabelLookAndFeel labels;
    const auto regular = BrenvikLookAndFeel::getRegularFont();
    const auto bold = BrenvikLookAndFeel::getBoldFont();

    juce::TextButton button;
    struct Case
    {
        juce::Font font;
        // Supplies only the expected name and style; the expected size is in the height field.
        juce::Font typeface;
        float height;
    };
    juce::ComboBox box;
    // The height of 10 goes with the 8.5 expected in the combo box row, a ratio of 0.85.
    box.setSize (100, 10);
    juce::Label label;
    // The row's font depends on the toggle state, so both results are taken before the table is
    // built. The button is still on when the house rows are evaluated.
    button.setToggleState (false, juce::dontSendNotification);
    const auto rowOff = row.getTextButtonFont (button, 100);
    button.setToggleState (true, juce::dontSendNotification);
    const auto rowOn = row.getTextButtonFont (button, 100);
    // In the house button rows 12 is 0.6 of 20, but 0.6 of 40 would be 24, so the second row shows
    // the size stopping at 16.
    const Case cases[] = {
        { house.getTextButtonFont (button, 20), regular, 12.0f },
        { house.getTextButtonFont (button, 40), regular, 16.0f },
        { house.getComboBoxFont (box), bold, 8.5f },
        { house.getLabelFont (label), bold, 26.0f },
        { rowOff, regular, 18.0f },
        { rowOn, bold, 20.0f },
        { labels.getLabelFont (label), regular, 19.0f },
    };
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_TRUE (sameTypeface (cases[i].font, cases[i].typeface));
        EXPECT_FLOAT_EQ (cases[i].font.getHeight(), cases[i].height);
    }
}

TEST (HouseLookAndFeelTest, DrawableButtonCaptionBand)
{
    struct Case
    {
        int buttonHeight, band;
    };
    // The band is a quarter of the button height, rounded, and stops at 26. Exact halves go to the
    // even number: height 2 gives 0.5 and so 0, height 6 gives 1.5 and so 2, and height 102 gives
    // 25.5 and so 26. At 400 the quarter would be 100, so the limit applies.
    for (const auto& c : { Case { 1, 0 }, Case { 2, 0 }, Case { 3, 1 }, Case { 6, 2 }, Case { 100, 25 },
                           Case { 102, 26 }, Case { 400, 26 } })
        EXPECT_EQ (BrenvikLookAndFeel::getCaptionHeight (c.buttonHeight), c.band) << c.buttonHeight;

    juce::DrawableButton button ("b", juce::DrawableButton::ImageAboveTextLabel);
    button.setSize (80, 100);
    BrenvikLookAndFeel house;
    ButtonRowLookAndFeel row;
    // The width is 80 less 2 on each side. The house band ends at 99, one pixel above the bottom
    // edge, while the row's band sits 6 higher and ends at 93.
    EXPECT_EQ (house.getDrawableButtonTextBounds (button, 25), juce::Rectangle<int> (2, 74, 76, 25));
    EXPECT_EQ (row.getDrawableButtonTextBounds (button, 25), juce::Rectangle<int> (2, 68, 76, 25));
}

TEST (HouseLookAndFeelTest, DisabledDrawableButtonDrawsItsCaptionAtFortyPercent)
{
    BrenvikLookAndFeel lf;
    juce::DrawableButton button ("b", juce::DrawableButton::ImageAboveTextLabel);
    button.setButtonText ("MMMM");
    button.setSize (120, 100);
    // With a transparent background the caption is the only thing that can leave alpha in its
    // band, so the strongest alpha there is the text's opacity.
    button.setColour (juce::DrawableButton::backgroundColourId, juce::Colours::transparentBlack);
    button.setColour (juce::DrawableButton::textColourId, juce::Colours::white);

    const auto caption = lf.getDrawableButtonTextBounds (button, 25);
    const auto enabled = render (120, 100, [&] (auto& g) { lf.drawDrawableButton (g, button, false, false); });
    button.setEnabled (false);
    const auto disabled = render (120, 100, [&] (auto& g) { lf.drawDrawableButton (g, button, false, false); });

    EXPECT_EQ (maxAlpha (enabled, caption), 255);
    // Forty percent of 255 is 102; the tolerance of 2 leaves room for rounding in the blend.
    EXPECT_NEAR (maxAlpha (disabled, caption), 102, 2);

    // Other styles draw the background only.
    juce::DrawableButton plain ("p", juce::DrawableButton::ImageFitted);
    plain.setButtonText ("MMMM");
    plain.setSize (120, 100);
    plain.setColour (juce::DrawableButton::backgroundColourId, juce::Colours::transparentBlack);
    plain.setColour (juce::DrawableButton::textColourId, juce::Colours::white);
    const auto none = render (120, 100, [&] (auto& g) { lf.drawDrawableButton (g, plain, false, false); });
    // Text, size and colours match the first button, so the style is the only cause of a missing
    // caption. The whole image is scanned, so a caption drawn in another place would fail too.
    EXPECT_EQ (maxAlpha (none, { 0, 0, 120, 100 }), 0);
}

TEST (HouseLookAndFeelTest, ButtonRowHairlinesAndSelection)
{
    ButtonRowLookAndFeel row;
    juce::TextButton button;
    button.setSize (60, 40);

    struct Case
    {
        bool connectedLeft, toggled;
        int seamAlpha;      // at x 0, mid height
        int outsideDivider; // at x 0, y 2 (above the 16-px divider)
    };
    for (const auto& c : { Case { false, false, 0, 0 }, Case { true, false, 0x54, 0 }, Case { true, true, 255, 255 } })
    {
        SCOPED_TRACE (juce::String ((int) c.connectedLeft) + juce::String ((int) c.toggled));
        button.setConnectedEdges (c.connectedLeft ? juce::Button::ConnectedOnLeft : 0);
        button.setToggleState (c.toggled, juce::dontSendNotification);
        const auto image =
            render (60, 40, [&] (auto& g) { row.drawButtonBackground (g, button, juce::Colours::red, false, false); });
        // A 1-px line on the seam x = 0 covers half of the first pixel column.
        if (c.toggled)
        {
            // The centre is far from the seams, so this is the fill alone: the row's own selection
            // colour, not the red passed in.
            EXPECT_EQ (image.getPixelAt (30, 20).getARGB(), 0xff1ebeffu);
        }
        else
        {
            // 0x54 is 84, so half coverage leaves about 42. Rows 19 and 20 straddle the middle of
            // the 40-px height.
            EXPECT_NEAR (maxAlpha (image, { 0, 19, 1, 2 }), c.seamAlpha / 2, 2);
            // A 16-px divider centred in 40 px starts at row 12, and the scan ends with row 10, so
            // it must find nothing.
            EXPECT_EQ (maxAlpha (image, { 0, 0, 60, 11 }), c.outsideDivider);
            // From column 2 on an unselected button paints nothing, although a red background
            // colour is passed in.
            EXPECT_EQ (maxAlpha (image, { 2, 0, 58, 40 }), 0);
        }
    }
}

TEST (HouseLookAndFeelTest, RotaryKnobGeometry)
{
    BrenvikLookAndFeel lf;
    juce::Slider slider;
    // Three different pure colours let a single pixel tell which part of the knob painted it last.
    slider.setColour (juce::Slider::thumbColourId, juce::Colours::red);
    slider.setColour (juce::Slider::rotarySliderFillColourId, juce::Colours::lime);
    slider.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colours::blue);
    const float start = -2.0f, end = 2.0f;

    for (bool enabled : { true, false })
    {
        SCOPED_TRACE (enabled);
        slider.setEnabled (enabled);
        const auto image =
            render (100, 80, [&] (auto& g) { lf.drawRotarySlider (g, 0, 0, 100, 80, 0.5f, start, end, slider); });
        // Area (10, 10, 80, 60), centre (50, 40), radius 28.5: at position 0.5
        // the thumb sits straight above the centre.
        EXPECT_EQ (image.getPixelAt (50, 12).getARGB(), juce::Colours::red.getARGB());
        // The knob has no filled body: the middle stays transparent.
        EXPECT_EQ (image.getPixelAt (50, 40).getAlpha(), 0);
        // Half-way along the value arc (angle -1, clockwise from the top).
        const int vx = (int) std::floor (50.0f + 28.5f * std::cos (-1.0f - juce::MathConstants<float>::halfPi));
        // Subtracting half pi turns a clockwise angle from the top into the one cos and sin expect
        // with y pointing down. For -1 the point is about (26.0, 24.6), so pixel (26, 24) is read.
        const int vy = (int) std::floor (40.0f + 28.5f * std::sin (-1.0f - juce::MathConstants<float>::halfPi));
        const auto arc = image.getPixelAt (vx, vy);
        // At position 0.5 the value arc runs from -2 to 0, so -1 lies inside it. When disabled,
        // the outline colour has to show there instead.
        if (enabled)
            EXPECT_EQ (arc.getARGB(), juce::Colours::lime.getARGB());
        else
            EXPECT_EQ (arc.getARGB(), juce::Colours::blue.getARGB());
    }
}
