#pragma once

#include "ui/framework/BrenvikDialog.h"

/** The view "Song List Actions": the actions sheet of one song. */
class SongLibraryTileListActionsDialog : public BrenvikDialog
{
public:
    static const juce::String BrenvikViewName; // "Song List Actions"

    SongLibraryTileListActionsDialog (const juce::ValueTree& viewPropertiesTree,
                                      const juce::ValueTree& persistentDeviceTree,
                                      const juce::ValueTree& runtimeDeviceTree);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SongLibraryTileListActionsDialog)
};
