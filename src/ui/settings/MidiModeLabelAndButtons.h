#pragma once

#include "device/state/LumoDeviceProperties.h"
#include "ui/settings/LabelAndMultipleButtons.h"

/** The instrument's MIDI mode as a row of three buttons (shown as MPE,
    Single, Per Part): a click writes the mode, and the row follows the
    setting when it changes anywhere else. */
class MidiModeLabelAndButtons : public LabelAndMultipleButtons
{
public:
    /** Expects three button texts; buttons beyond the list are never addressed. */
    MidiModeLabelAndButtons (const juce::ValueTree& runtimeDeviceTree, const juce::String& caption,
                             const juce::StringArray& buttonTexts);
    ~MidiModeLabelAndButtons() override;

    /** The "midiMode" value each button writes, in button order. */
    static constexpr int buttonValues[3] = { LumoDeviceProperties::MidiModeMpe, LumoDeviceProperties::MidiModeSingle,
                                             LumoDeviceProperties::MidiModePerPart };

    /** The button that shows a "midiMode" value: unknown values show as per part. */
    static int buttonIndexFor (int midiMode);

    LumoDeviceProperties deviceProperties { LumoDeviceProperties::LumoDevicePropertiesId };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiModeLabelAndButtons)
};
