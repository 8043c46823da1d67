/*
 * Answers the label font request with the regular typeface at its own height.
 */
#pragma once

#include "ui/framework/FontLabelLookAndFeel.h"

/** Labels in the regular house typeface. */
class RegularFontLabelLookAndFeel : public FontLabelLookAndFeel
{
public:
    RegularFontLabelLookAndFeel() = default;

    using FontLabelLookAndFeel::getLabelFont;
    /* Without the using line above, this override would hide the base class's other overloads. */
    juce::Font getLabelFont() const override { return getRegularFont(); }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RegularFontLabelLookAndFeel)
};
