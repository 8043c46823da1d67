/*
 * Supplies fonts from typefaces embedded in the binary and paints drawable buttons and rotary
 * sliders. Text sizes follow the widget's height up to a cap, except for labels, which have a
 * fixed size. Button painting is split into a background step and a caption step, and both the
 * text bounds and the background can be overridden, so a derived look can replace one part and
 * keep the rest.
 */
#include "ui/framework/BrenvikLookAndFeel.h"

#include "BinaryData.h"

#include <algorithm>
#include <cmath>

namespace
{
juce::Font makeFont (const unsigned char* data, std::size_t size)
{
    return juce::Font (juce::Typeface::createSystemTypefaceFor (data, size));
}
} // namespace

juce::Font BrenvikLookAndFeel::getRegularFont()
{
    // A function-local static is initialised once even when threads race. Callers receive a copy,
    // so withHeight on the result leaves the shared font alone.
    static const juce::Font font = makeFont (BinaryData::Inter_Regular_otf, BinaryData::Inter_Regular_otfSize);
    return font;
}

juce::Font BrenvikLookAndFeel::getBoldFont()
{
    static const juce::Font font = makeFont (BinaryData::Inter_Bold_otf, BinaryData::Inter_Bold_otfSize);
    return font;
}

juce::Font BrenvikLookAndFeel::getLightFont()
{
    static const juce::Font font = makeFont (BinaryData::Inter_Light_otf, BinaryData::Inter_Light_otfSize);
    return font;
}

BrenvikLookAndFeel::BrenvikLookAndFeel()
{
    colourMode = 1;
}

juce::Typeface::Ptr BrenvikLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // Answered here rather than by setting the framework's default typeface:
    // that clears the framework's typeface cache, once for every look-and-feel
    // made, and a screen of tiles makes dozens.
    if (font.getTypefaceName() == juce::Font::getDefaultSansSerifFontName())
        return getRegularFont().getTypefacePtr();
    return juce::LookAndFeel_V4::getTypefaceForFont (font);
}

juce::Font BrenvikLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // The cap takes over at about 27 px: a 20 px button gets 12 px text, a 40 px one gets 16
    // rather than 24.
    return getRegularFont().withHeight (std::min (0.6f * (float) buttonHeight, 16.0f));
}

juce::Font BrenvikLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    return getBoldFont().withHeight (std::min (0.85f * (float) box.getHeight(), 16.0f));
}

juce::Font BrenvikLookAndFeel::getLabelFont (juce::Label&)
{
    return getBoldFont().withHeight (26.0f);
}

void BrenvikLookAndFeel::drawDrawableButtonBackground (juce::Graphics& g, juce::DrawableButton& button)
{
    g.fillAll (button.findColour (button.getToggleState() ? juce::DrawableButton::backgroundOnColourId
                                                          : juce::DrawableButton::backgroundColourId));
}

juce::Rectangle<int> BrenvikLookAndFeel::getDrawableButtonTextBounds (juce::DrawableButton& button, int textH)
{
    // Keeps 2 px free at each side and 1 px below. A 100 by 80 button with a 20 px band gives x 2,
    // y 59, width 96, height 20.
    return { 2, button.getHeight() - textH - 1, button.getWidth() - 4, textH };
}

// The band takes a quarter of the button: 80 px gives 20, while 200 px gives 26 instead of 50. A
// result of 0 makes the caption painter return early.
int BrenvikLookAndFeel::getCaptionHeight (int buttonHeight)
{
    // Halves round to even (0.5 gives 0), then the band is capped at 26.
    int textH = (int) std::nearbyint (0.25f * (float) buttonHeight);
    if (textH > 25)
        textH = 26;
    return std::max (0, textH);
}

void BrenvikLookAndFeel::drawDrawableButton (juce::Graphics& g, juce::DrawableButton& button, bool, bool)
{
    drawDrawableButtonBackground (g, button);
    drawDrawableButtonCaption (g, button);
}

void BrenvikLookAndFeel::drawDrawableButtonCaption (juce::Graphics& g, juce::DrawableButton& button)
{
    if (button.getStyle() != juce::DrawableButton::ImageAboveTextLabel)
        return;

    const int textH = getCaptionHeight (button.getHeight());
    if (textH < 1)
        return;

    // The font hook takes a TextButton, so a temporary one stands in for the drawable button.
    // Going through the virtual method lets a derived look's font apply to captions too.
    juce::TextButton probe;
    g.setFont (getTextButtonFont (probe, button.getHeight()));

    const auto colour = button
                            .findColour (button.getToggleState() ? juce::DrawableButton::textColourOnId
                                                                 : juce::DrawableButton::textColourId)
                            .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.4f);
    g.setColour (colour);
    g.drawFittedText (button.getButtonText(), getDrawableButtonTextBounds (button, textH), juce::Justification::centred,
                      1);
}

void BrenvikLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                           float startAngle, float endAngle, juce::Slider& slider)
{
    auto area = juce::Rectangle<float> ((float) x, (float) y, (float) width, (float) height);
    // The inset leaves room for the value stroke and the thumb, which both reach beyond the arc.
    // The clamps keep a small slider from getting a negative size.
    area = { area.getX() + 10.0f, area.getY() + 10.0f, std::max (0.0f, area.getWidth() - 20.0f),
             std::max (0.0f, area.getHeight() - 20.0f) };
    const auto centre = area.getCentre();
    // Half the 3 px outline stroke is taken off so that it stays inside the inset area. A 100 by
    // 80 slider leaves 80 by 60, so the radius is 28.5.
    const float arcRadius = std::min (area.getWidth(), area.getHeight()) / 2.0f - 1.5f;

    juce::Path outline;
    outline.addCentredArc (centre.x, centre.y, arcRadius, arcRadius, 0.0f, startAngle, endAngle, true);
    g.setColour (slider.findColour (juce::Slider::rotarySliderOutlineColourId));
    g.strokePath (outline, juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // Maps the slider's 0 to 1 position linearly onto the arc; 0.5 lands midway between the two
    // angles.
    const float toAngle = startAngle + sliderPos * (endAngle - startAngle);

    if (slider.isEnabled())
    {
        juce::Path value;
        value.addCentredArc (centre.x, centre.y, arcRadius, arcRadius, 0.0f, startAngle, toAngle, true);
        g.setColour (slider.findColour (juce::Slider::rotarySliderFillColourId));
        g.strokePath (value, juce::PathStrokeType (5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    const float thumbSize = 24.0f;
    // Path arcs measure angles clockwise from the top, cosine and sine from the right, hence the
    // quarter turn. Angle 0 becomes cosine 0 and sine -1, which puts the thumb at the top.
    const juce::Point<float> thumb (centre.x + arcRadius * std::cos (toAngle - juce::MathConstants<float>::halfPi),
                                    centre.y + arcRadius * std::sin (toAngle - juce::MathConstants<float>::halfPi));
    g.setColour (slider.findColour (juce::Slider::thumbColourId));
    g.fillEllipse (juce::Rectangle<float> (thumbSize, thumbSize).withCentre (thumb));
}
