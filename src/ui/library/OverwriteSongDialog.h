#pragma once

#include "ui/framework/BrenvikDialog.h"

/** The view "Overwrite Song Dialog": asks whether to overwrite the library
    song of the name its context carries. */
class OverwriteSongDialog : public BrenvikDialog
{
public:
    static const juce::String BrenvikViewName; // "Overwrite Song Dialog"

    OverwriteSongDialog (const juce::ValueTree& viewPropertiesTree, const juce::ValueTree& persistentDeviceTree,
                         const juce::ValueTree& runtimeDeviceTree);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OverwriteSongDialog)
};
