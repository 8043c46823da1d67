#pragma once

#include "ui/framework/FontLabelLookAndFeel.h"

/** Labels in the light house typeface at a height given when built. */
class LightFontLabelLookAndFeel : public FontLabelLookAndFeel
{
public:
    explicit LightFontLabelLookAndFeel (float height) { fontHeight = height; }

    using FontLabelLookAndFeel::getLabelFont;
    juce::Font getLabelFont() const override { return getLightFont(); }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LightFontLabelLookAndFeel)
};
