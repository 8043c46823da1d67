/*
 * Creates the save card and hands it two separate ways to leave, one for OK and one for cancel.
 */
#include "ui/settings/SavePresetDialog.h"

#include "ui/settings/SavePresetDialogContent.h"

const juce::String SavePresetDialog::BrenvikViewName ("Save Preset Dialog");

SavePresetDialog::SavePresetDialog (const juce::ValueTree& viewTree, const juce::ValueTree& persistentTree,
                                    const juce::ValueTree& runtimeTree)
    : OkCancelDialogWithContext (viewTree, persistentTree, runtimeTree)
{
    auto okClose = extractNavigateOut();
    // Cancel does not share the extracted exit: its own is built with goBackOnce, whatever way out
    // OK has been given.
    auto cancelClose = makeNavigateOut (NavigateOutProperty::goBackOnce);
    setDialogContent (
        std::make_unique<SavePresetDialogContent> (viewTree, persistentTree, runtimeTree, okClose, cancelClose));
}
