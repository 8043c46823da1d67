#pragma once

#include "ui/framework/BrenvikLookAndFeel.h"

/** Label look whose typeface a subclass chooses and whose height is the
    fontHeight member. */
class FontLabelLookAndFeel : public BrenvikLookAndFeel
{
public:
    FontLabelLookAndFeel() = default;

    /** The typeface for labels; subclasses choose it. */
    virtual juce::Font getLabelFont() const { return getBoldFont(); }

    juce::Font getLabelFont (juce::Label&) override { return getLabelFont().withHeight (fontHeight); }

    float fontHeight = 19.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FontLabelLookAndFeel)
};
