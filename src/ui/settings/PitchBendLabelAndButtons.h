#pragma once

#include "device/state/LumoDeviceProperties.h"
#include "ui/settings/LabelAndMultipleButtons.h"

#include <vector>

/** The instrument's pitch-bend scale as a row of four buttons: a click writes
    the button's range, and the row follows the setting when it changes
    anywhere else. A range no button stands for leaves the selection alone. */
class PitchBendLabelAndButtons : public LabelAndMultipleButtons
{
public:
    /** Expects four button texts; buttons beyond the list are never addressed. */
    PitchBendLabelAndButtons (const juce::ValueTree& runtimeDeviceTree, const juce::String& caption,
                              const juce::StringArray& buttonTexts);
    ~PitchBendLabelAndButtons() override;

    /** The "pitchBendRange" value of each button, in button order. */
    static const std::vector<juce::uint8> commandValues;

    /** The first button standing for the range, -1 when none does. */
    static int buttonIndexFor (juce::uint8 range);

    LumoDeviceProperties deviceProperties { LumoDeviceProperties::LumoDevicePropertiesId };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PitchBendLabelAndButtons)
};
