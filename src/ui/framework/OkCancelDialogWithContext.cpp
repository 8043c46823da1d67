/*
 * Assembles a dialog whose two buttons can unwind the view stack differently. It makes one
 * navigate-out function for OK and one for Cancel and passes both to the content, which runs them
 * after the opener's own functions.
 */
#include "ui/framework/OkCancelDialogWithContext.h"

#include "ui/framework/OkCancelDialogWithContextContent.h"

const juce::String OkCancelDialogWithContext::BrenvikViewName ("Ok/Cancel Dialog");

OkCancelDialogWithContext::OkCancelDialogWithContext (const juce::ValueTree& viewPropertiesTree,
                                                      const juce::ValueTree& persistentTree,
                                                      const juce::ValueTree& runtimeTree)
    : BrenvikDialog (viewPropertiesTree, persistentTree, runtimeTree)
{
    auto okNavigateOut = extractNavigateOut();
    auto cancelNavigateOut = extractCancelNavigateOut();
    // Both functions are passed as the same type, OK first, so swapping them would still compile.
    setDialogContent (std::make_unique<OkCancelDialogWithContextContent> (
        viewPropertiesTree, persistentTree, runtimeTree, okNavigateOut, cancelNavigateOut));
}

BrenvikDialog::NavigateOutFunction OkCancelDialogWithContext::extractCancelNavigateOut()
{
    return makeNavigateOut (viewProperties.getNavigateOutFromCancel());
}
