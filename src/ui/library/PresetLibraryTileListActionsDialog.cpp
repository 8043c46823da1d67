/*
 * Puts the actions of one preset into a dialog frame: the constructor passes the three state trees
 * to the base dialog, then builds the content from the same trees, with the function from
 * extractNavigateOut() as the content's way to close.
 */
#include "ui/library/PresetLibraryTileListActionsDialog.h"

#include "ui/library/PresetLibraryTileListActionsDialogContent.h"

const juce::String PresetLibraryTileListActionsDialog::BrenvikViewName ("Preset List Actions");

PresetLibraryTileListActionsDialog::PresetLibraryTileListActionsDialog (const juce::ValueTree& viewPropertiesTree,
                                                                        const juce::ValueTree& persistentTree,
                                                                        const juce::ValueTree& runtimeTree)
    : BrenvikDialog (viewPropertiesTree, persistentTree, runtimeTree)
{
    setDialogContent (std::make_unique<PresetLibraryTileListActionsDialogContent> (
        extractNavigateOut(), viewPropertiesTree, persistentTree, runtimeTree));
}

PresetLibraryTileListActionsDialog::~PresetLibraryTileListActionsDialog() = default;
