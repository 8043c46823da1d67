#pragma once

#include "ui/framework/ButtonComponent.h"

/** A button with two stacked captions; the owner sets their texts and fonts. */
class DoubleTextButton : public ButtonComponent
{
public:
    DoubleTextButton();

    void resized() override;

    juce::Label upperLabel;
    juce::Label lowerLabel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DoubleTextButton)
};
