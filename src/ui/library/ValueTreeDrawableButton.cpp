/*
 * Hands the button itself to its ValueTreeButton base, built after the juce button.
 */
#include "ui/library/ValueTreeDrawableButton.h"

ValueTreeDrawableButton::ValueTreeDrawableButton (const juce::String& name, juce::DrawableButton::ButtonStyle style)
    : juce::DrawableButton (name, style), ValueTreeButton (static_cast<juce::Button&> (*this))
{
}
