#pragma once

#include "ui/framework/FontLabelLookAndFeel.h"

/** Labels in the bold house typeface at a height given when built. */
class BoldFontLabelLookAndFeel : public FontLabelLookAndFeel
{
public:
    explicit BoldFontLabelLookAndFeel (float height) { fontHeight = height; }

    using FontLabelLookAndFeel::getLabelFont;
    juce::Font getLabelFont() const override { return getBoldFont(); }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BoldFontLabelLookAndFeel)
};
