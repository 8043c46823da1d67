/*
 * Shows the battery charge as text and glyph. setPercent derives both from the same number, and
 * paint draws the glyph in the area that resized worked out.
 */
#include "ui/settings/BatterySetting.h"

#include "ui/framework/GlyphSet.h"

BatterySetting::BatterySetting()
    : nameLabel ("Battery", juce::Justification::centredLeft), percentLabel ("%", juce::Justification::centredRight)
{
    addAndMakeVisible (nameLabel);
    addAndMakeVisible (percentLabel);
    percentLabel.setColour (juce::Label::textColourId, percentColour);
}

juce::String BatterySetting::glyphNameFor (int percent)
{
    if (percent >= 80)
        return "Glyphs/BatteryFull";
    if (percent > 30)
        return "Glyphs/BatteryMid";
    return "Glyphs/BatteryLow";
}

void BatterySetting::setPercent (int percent)
{
    percentLabel.setText (juce::String (percent) + "%", juce::dontSendNotification);
    glyphName = glyphNameFor (percent);
    // The glyphs carry their own fill colours.
    icon = GlyphSet::createDrawable (glyphName);
    repaint();
}

void BatterySetting::paint (juce::Graphics& g)
{
    // There is no glyph until setPercent has been called.
    if (icon != nullptr)
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred, 1.0f);
}

void BatterySetting::resized()
{
    const float width = (float) getWidth();
    const float height = (float) getHeight();
    // Works from right to left: glyph, gap, percent, caption. At 300 x 40 the glyph sits at x =
    // 290, y = 7.5, the percent label spans 235 to 285 and the caption gets 0 to 235. The jmin
    // calls keep the widths from going negative in a narrow row.
    const float c = juce::jmin (width, 10.0f);
    float rest = width - c;
    iconArea = { rest + (c - 10.0f) / 2.0f, (height - 25.0f) / 2.0f, 10.0f, 25.0f };
    rest -= juce::jmin (rest, 5.0f);
    const float e = juce::jmin (rest, 50.0f);
    percentLabel.setBounds (juce::Rectangle<float> (rest - e, 0.0f, e, height).toNearestInt());
    nameLabel.setBounds (juce::Rectangle<float> (0.0f, 0.0f, rest - e, height).toNearestInt());
}
