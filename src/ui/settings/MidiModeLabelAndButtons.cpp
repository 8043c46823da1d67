/*
 * Translates between the stored MIDI mode and the position of a button. Clicks write the values in
 * buttonValues, while changes in the device tree come back through buttonIndexFor() and move the
 * selection. The listener stays attached from construction until the destructor.
 */
#include "ui/settings/MidiModeLabelAndButtons.h"

int MidiModeLabelAndButtons::buttonIndexFor (int midiMode)
{
    static constexpr int buttonOfValue[3] = { 2, 0, 1 };
    // The unsigned cast turns negative values into huge ones, so a single comparison covers both
    // ends: -1 and 3 both give button 2, while 0 gives 2, 1 gives 0 and 2 gives 1.
    const auto value = (unsigned int) midiMode;
    return value > 2 ? 2 : buttonOfValue[value];
}

MidiModeLabelAndButtons::MidiModeLabelAndButtons (const juce::ValueTree& runtimeDeviceTree, const juce::String& caption,
                                                  const juce::StringArray& buttonTexts)
    : LabelAndMultipleButtons (caption, buttonTexts)
{
    deviceProperties.wrap (runtimeDeviceTree);
    deviceProperties.onMidiMode = [this] (LumoDeviceProperties::MidiMode mode)
    { selectOnMessageThread (buttonIndexFor (mode)); };
    deviceProperties.valueTree.addListener (&deviceProperties);
    writeOnClick (deviceProperties, LumoDeviceProperties::MidiModePropertyId,
                  { std::begin (buttonValues), std::end (buttonValues) });

    // The listener reports later changes only, so the stored mode is selected here by hand. A
    // missing property reads as 0.
    selectButton (
        buttonIndexFor ((int) deviceProperties.valueTree.getProperty (LumoDeviceProperties::MidiModePropertyId)));
}

MidiModeLabelAndButtons::~MidiModeLabelAndButtons()
{
    deviceProperties.valueTree.removeListener (&deviceProperties);
}
