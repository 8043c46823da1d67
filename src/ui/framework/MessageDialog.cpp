/*
 * Builds a one-button dialog by handing its navigate-out function to the card, which runs it on a
 * click of OK.
 */
#include "ui/framework/MessageDialog.h"

#include "ui/framework/MessageDialogContent.h"

const juce::String MessageDialog::BrenvikViewName ("MessageDialog");

MessageDialog::MessageDialog (const juce::ValueTree& viewPropertiesTree, const juce::ValueTree& persistentTree,
                              const juce::ValueTree& runtimeTree)
    : BrenvikDialog (viewPropertiesTree, persistentTree, runtimeTree)
{
    auto okFunction = extractNavigateOut();
    // The card hides its Cancel button, so an empty function is enough there.
    setDialogContent (
        std::make_unique<MessageDialogContent> (viewPropertiesTree, persistentTree, runtimeTree, okFunction, [] {}));
}
