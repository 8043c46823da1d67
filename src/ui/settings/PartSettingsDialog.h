#pragma once

#include "ui/framework/BrenvikDialog.h"

/** The view "Part Settings": the small menu of the active part, opened over
    the play page. */
class PartSettingsDialog : public BrenvikDialog
{
public:
    static const juce::String BrenvikViewName;

    PartSettingsDialog (const juce::ValueTree& viewTree, const juce::ValueTree& persistentDeviceTree,
                        const juce::ValueTree& runtimeDeviceTree);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PartSettingsDialog)
};
