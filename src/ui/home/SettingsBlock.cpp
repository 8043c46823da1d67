/*
 * Builds a coloured strip holding an icon, a caption and room for a derived block's control. Image
 * bytes are first turned into a drawable, then both constructors meet in the one that sets up the
 * children. resized deals out the width from the left and passes the rest to resizedDerived.
 */
#include "ui/home/SettingsBlock.h"

#include "ui/framework/UiHelpers.h"

SettingsBlock::SettingsBlock (const void* imageData, size_t imageDataSize, const juce::String& labelText,
                              juce::Colour blockColour)
    : SettingsBlock (imageData != nullptr && imageDataSize > 0
                         ? juce::Drawable::createFromImageData (imageData, imageDataSize)
                         : nullptr,
                     labelText, blockColour)
{
}

SettingsBlock::SettingsBlock (std::unique_ptr<juce::Drawable> image, const juce::String& labelText,
                              juce::Colour blockColour)
    : colour (blockColour)
{
    labelLookAndFeel.fontHeight = labelFontHeight;
    label.setLookAndFeel (&labelLookAndFeel);
    label.setBorderSize (juce::BorderSize<int> (0));
    label.setText (labelText, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centredLeft);

    UiHelpers::setupButton (*this, icon, {}, {});
    // The button makes its own copies of the drawable, so image may go when the constructor
    // returns.
    icon.setImages (image.get());
    icon.setEdgeIndent (2);
    icon.setLookAndFeel (&iconLookAndFeel);

    label.setVisible (true);
    addAndMakeVisible (label);
}

SettingsBlock::~SettingsBlock()
{
    // iconLookAndFeel is declared after icon and so destroyed before it; the icon must let go of
    // it here.
    icon.setLookAndFeel (nullptr);
    label.setLookAndFeel (nullptr);
}

void SettingsBlock::paint (juce::Graphics& g)
{
    g.setColour (colour);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), cornerRadius);
}

void SettingsBlock::resized()
{
    // A block of 300 by 50 gives 284 by 20 at (8, 15); icon, gap and caption take 150, which
    // leaves 134 from x = 158.
    auto inner = juce::Rectangle<int> (innerLeft, innerTop, juce::jmax (getWidth() - 2 * innerLeft, 0),
                                       juce::jmax (getHeight() - 2 * innerTop, 0));
    icon.setBounds (inner.removeFromLeft (iconWidth));
    inner.removeFromLeft (iconGap);
    label.setBounds (inner.removeFromLeft (labelWidth));
    resizedDerived (inner.toFloat());
}
