#pragma once

#include "ui/framework/BrenvikDialog.h"

/** The view "Audio Settings": volume, reverb and delay of the active part,
    one knob at a time. */
class AudioSettingsDialog : public BrenvikDialog
{
public:
    static const juce::String BrenvikViewName;

    AudioSettingsDialog (const juce::ValueTree& viewTree, const juce::ValueTree& persistentDeviceTree,
                         const juce::ValueTree& runtimeDeviceTree);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioSettingsDialog)
};
