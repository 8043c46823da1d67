/*
 * Puts a caption beside an image switch, using the same SettingsRowLayout helpers as
 * LabelAndSingleButton so that the controls of both kinds of row line up.
 */
#include "ui/settings/LabelAndSingleToggleButton.h"

#include "ui/framework/GlyphSet.h"
#include "ui/settings/SettingsRowLayout.h"

LabelAndSingleToggleButton::LabelAndSingleToggleButton (const juce::String& caption)
    : label (caption, juce::Justification::centredLeft)
{
    // The off image comes first, then the on image.
    toggle.setImages (GlyphSet::createDrawable ("Glyphs/ToggleOff"), GlyphSet::createDrawable ("Glyphs/ToggleOn"));
    addAndMakeVisible (label);
    addAndMakeVisible (toggle);
}

void LabelAndSingleToggleButton::resized()
{
    toggle.setBounds (SettingsRowLayout::trailingControl (getWidth(), getHeight()));
    label.setBounds (SettingsRowLayout::captionBesideControl (getWidth(), getHeight()));
}
