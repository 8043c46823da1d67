#pragma once

#include "ui/framework/BrenvikDialog.h"

/** The view "Quantization Settings": the bottom sheet that sets how the
    active part quantizes what is recorded. */
class QuantizationSettingsDialog : public BrenvikDialog
{
public:
    static const juce::String BrenvikViewName;

    QuantizationSettingsDialog (const juce::ValueTree& viewTree, const juce::ValueTree& persistentDeviceTree,
                                const juce::ValueTree& runtimeDeviceTree);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuantizationSettingsDialog)
};
