/*
 * Puts the action rows of one song into a dialog frame. The navigate-out function is extracted
 * once the base is constructed, and is handed to the content as the function that closes the
 * sheet.
 */
#include "ui/library/SongLibraryTileListActionsDialog.h"

#include "ui/library/SongLibraryTileListActionsDialogContent.h"

const juce::String SongLibraryTileListActionsDialog::BrenvikViewName ("Song List Actions");

SongLibraryTileListActionsDialog::SongLibraryTileListActionsDialog (const juce::ValueTree& viewPropertiesTree,
                                                                    const juce::ValueTree& persistentTree,
                                                                    const juce::ValueTree& runtimeTree)
    : BrenvikDialog (viewPropertiesTree, persistentTree, runtimeTree)
{
    setDialogContent (std::make_unique<SongLibraryTileListActionsDialogContent> (
        extractNavigateOut(), viewPropertiesTree, persistentTree, runtimeTree));
}
