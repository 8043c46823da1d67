#pragma once

#include "ui/framework/ValueTreeButton.h"

/** A drawable button that calls back with the entry tree it carries (the
    tiles' "more" button, the new-song row's "+"). */
class ValueTreeDrawableButton : public juce::DrawableButton, public ValueTreeButton
{
public:
    ValueTreeDrawableButton (const juce::String& name, juce::DrawableButton::ButtonStyle style);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueTreeDrawableButton)
};
