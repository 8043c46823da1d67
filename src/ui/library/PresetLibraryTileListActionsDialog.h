#pragma once

#include "ui/framework/BrenvikDialog.h"

/** The actions sheet of one preset ("Preset List Actions"), opened from a
    preset tile's "more" button. */
class PresetLibraryTileListActionsDialog : public BrenvikDialog
{
public:
    static const juce::String BrenvikViewName; // "Preset List Actions"

    PresetLibraryTileListActionsDialog (const juce::ValueTree& viewPropertiesTree,
                                        const juce::ValueTree& persistentDeviceTree,
                                        const juce::ValueTree& runtimeDeviceTree);
    ~PresetLibraryTileListActionsDialog() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetLibraryTileListActionsDialog)
};
