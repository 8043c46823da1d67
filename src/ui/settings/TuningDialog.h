#pragma once

#include "ui/framework/BrenvikDialog.h"

/** The view "Edit Key": the bottom sheet that sets a song's root note and
    scale. */
class TuningDialog : public BrenvikDialog
{
public:
    static const juce::String BrenvikViewName;

    TuningDialog (const juce::ValueTree& viewTree, const juce::ValueTree& persistentDeviceTree,
                  const juce::ValueTree& runtimeDeviceTree);
    ~TuningDialog() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TuningDialog)
};
