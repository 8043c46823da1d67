#pragma once

#include "ui/settings/LabelWithRegularFont.h"
#include "ui/settings/SettingsToggleButton.h"

/** A settings row: a caption (one or two lines) and an on/off switch at its
    right end. The owner shows the state and decides what a change does. */
class LabelAndSingleToggleButton : public juce::Component
{
public:
    explicit LabelAndSingleToggleButton (const juce::String& caption);

    void resized() override;

    LabelWithRegularFont label;
    SettingsToggleButton toggle;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabelAndSingleToggleButton)
};
