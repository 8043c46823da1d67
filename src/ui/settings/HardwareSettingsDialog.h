#pragma once

#include "ui/framework/BrenvikDialog.h"

/** The view "Hardware Settings": the instrument's settings page, opened from
    the play page and left by its close button. */
class HardwareSettingsDialog : public BrenvikDialog
{
public:
    static const juce::String BrenvikViewName;

    HardwareSettingsDialog (const juce::ValueTree& viewTree, const juce::ValueTree& persistentDeviceTree,
                            const juce::ValueTree& runtimeDeviceTree);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HardwareSettingsDialog)
};
