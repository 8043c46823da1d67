/*
 * Uses one table in both directions: a click writes the entry at the button's position, and a
 * changed range is looked up to find its button. The constructor connects both paths before it
 * shows the stored range, and the destructor detaches the listener.
 */
#include "ui/settings/PitchBendLabelAndButtons.h"

const std::vector<juce::uint8> PitchBendLabelAndButtons::commandValues { 0, 12, 24, 48 };

// Needs an exact match: 24 gives button 2, while 7 gives -1.
int PitchBendLabelAndButtons::buttonIndexFor (juce::uint8 range)
{
    for (size_t i = 0; i < commandValues.size(); ++i)
        if (commandValues[i] == range)
            return (int) i;
    return -1;
}

PitchBendLabelAndButtons::PitchBendLabelAndButtons (const juce::ValueTree& runtimeDeviceTree,
                                                    const juce::String& caption, const juce::StringArray& buttonTexts)
    : LabelAndMultipleButtons (caption, buttonTexts)
{
    deviceProperties.wrap (runtimeDeviceTree);
    deviceProperties.onPitchBendRange = [this] (juce::uint8 range) { selectOnMessageThread (buttonIndexFor (range)); };
    deviceProperties.valueTree.addListener (&deviceProperties);
    writeOnClick (deviceProperties, LumoDeviceProperties::PitchBendRangePropertyId,
                  { commandValues.begin(), commandValues.end() });

    const auto stored = (int) deviceProperties.valueTree.getProperty (LumoDeviceProperties::PitchBendRangePropertyId);
    // Keeps the low byte, to match the type of the table: 48 stays 48, and -1 becomes 255, which
    // no button stands for. A missing property reads as 0 and selects the first button.
    selectButton (buttonIndexFor ((juce::uint8) (stored & 0xff)));
}

PitchBendLabelAndButtons::~PitchBendLabelAndButtons()
{
    deviceProperties.valueTree.removeListener (&deviceProperties);
}
