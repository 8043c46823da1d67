/*
 * Gives the dialog frame its single content component, which receives the navigate-out function to
 * close with and the same three trees as the frame.
 */
#include "ui/library/ShareDialog.h"

#include "ui/library/ShareDialogContent.h"

const juce::String ShareDialog::BrenvikViewName ("Share Song");

ShareDialog::ShareDialog (const juce::ValueTree& viewPropertiesTree, const juce::ValueTree& persistentTree,
                          const juce::ValueTree& runtimeTree)
    : BrenvikDialog (viewPropertiesTree, persistentTree, runtimeTree)
{
    setDialogContent (
        std::make_unique<ShareDialogContent> (extractNavigateOut(), viewPropertiesTree, persistentTree, runtimeTree));
}
