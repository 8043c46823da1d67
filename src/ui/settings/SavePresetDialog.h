#pragma once

#include "ui/framework/OkCancelDialogWithContext.h"

/** The view "Save Preset Dialog": asks for the name and the part of a new
    preset made from a sample and lets the user audition it. Cancel always
    goes back one view. */
class SavePresetDialog : public OkCancelDialogWithContext
{
public:
    static const juce::String BrenvikViewName;

    SavePresetDialog (const juce::ValueTree& viewTree, const juce::ValueTree& persistentDeviceTree,
                      const juce::ValueTree& runtimeDeviceTree);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SavePresetDialog)
};
