#include "ui/settings/LabelAndSingleToggleButton.h"

#include "BinaryData.h"
#include "ui/settings/SettingsRowLayout.h"

LabelAndSingleToggleButton::LabelAndSingleToggleButton (const juce::String& caption)
    : label (caption, juce::Justification::centredLeft)
{
    auto off = juce::Drawable::createFromImageData (BinaryData::SettingsToggleOff_svg,
                                                    BinaryData::SettingsToggleOff_svgSize);
    auto on = juce::Drawable::createFromImageData (BinaryData::SettingsToggleOn_svg,
                                                   BinaryData::SettingsToggleOn_svgSize);
    toggle.setImages (std::move (off), std::move (on));
    addAndMakeVisible (label);
    addAndMakeVisible (toggle);
}

void LabelAndSingleToggleButton::resized()
{
    toggle.setBounds (SettingsRowLayout::trailingControl (getWidth(), getHeight()));
    label.setBounds (SettingsRowLayout::captionBesideControl (getWidth(), getHeight()));
}
