/*
 * Puts a link button at the right end of a settings block and hands its clicks to a callback. The
 * alpha of the block colour alone decides whether glyphs and caption turn black. The callback is
 * looked up at each click, so the owner can set or change it after construction.
 */
#include "ui/home/FirmwareUpdateButton.h"

#include "ui/framework/GlyphSet.h"
#include "ui/framework/UiHelpers.h"

namespace
{
juce::Colour glyphColour (juce::Colour blockColour)
{
    // An alpha of 0x26 gives black, 0x32 and above give white.
    return FirmwareUpdateButton::isDarkVariant (blockColour) ? juce::Colours::black : juce::Colours::white;
}
} // namespace

FirmwareUpdateButton::FirmwareUpdateButton (const juce::ValueTree&, const juce::ValueTree&, juce::Colour blockColour)
    : SettingsBlock (GlyphSet::createDrawable ("Glyphs/Update", glyphColour (blockColour)), "Firmware update available",
                     blockColour)
{
    icon.setEdgeIndent (0);

    UiHelpers::setupButton (*this, linkButton, {}, {});
    const auto link = GlyphSet::createDrawable ("Glyphs/Link", glyphColour (blockColour));
    // setImages copies the drawable, so link may go out of scope here.
    linkButton.setImages (link.get());
    linkButton.setEdgeIndent (3);
    if (isDarkVariant (blockColour))
        label.setColour (juce::Label::textColourId, juce::Colours::black);

    linkButton.setEdgeIndent (10);
    linkButton.onClick = [this]
    {
        if (onUpdateClicked)
            onUpdateClicked();
    };
}

FirmwareUpdateButton::~FirmwareUpdateButton() = default;

void FirmwareUpdateButton::resizedDerived (juce::Rectangle<float> area)
{
    linkButton.setBounds (area.removeFromRight ((float) linkWidth).toNearestInt());
    label.setSize (label.getWidth() + labelWidening, label.getHeight());
}
