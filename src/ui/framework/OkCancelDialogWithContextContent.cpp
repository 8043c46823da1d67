#include "ui/framework/OkCancelDialogWithContextContent.h"

#include "ui/framework/OkCancelDialogContext.h"

namespace
{
/** Works on copies: the opener's function may navigate and so delete this
    dialog, and with it the click handler that is running. The navigate-out
    checks on its own that the dialog still exists. */
void runThenLeave (std::function<void()> run, std::function<void()> leave)
{
    run();
    if (leave)
        leave();
}
} // namespace

OkCancelDialogWithContextContent::OkCancelDialogWithContextContent (const juce::ValueTree& viewPropertiesTree,
                                                                    const juce::ValueTree& persistentTree,
                                                                    const juce::ValueTree& runtimeTree,
                                                                    VoidFunction okNavigateOut,
                                                                    VoidFunction cancelNavigateOut)
    : BrenvikOkCancelDialogContent (viewPropertiesTree, persistentTree, runtimeTree, okNavigateOut, cancelNavigateOut)
{
    OkCancelDialogContext context;
    context.wrap (viewPropertiesTree);

    okFunction = context.getOkFunction();
    cancelFunction = context.getCancelFunction();

    titleLabel.setText (context.getTitle(), juce::dontSendNotification);
    messageText.setText (context.getDescription());

    okButton.setVisible ((bool) okFunction);
    if (okFunction)
    {
        okButton.setButtonText (context.getOkButtonText());
        okButton.onClick = [run = okFunction, leave = okNavigateOut] { runThenLeave (run, leave); };
    }

    cancelButton.setVisible ((bool) cancelFunction);
    if (cancelFunction)
    {
        cancelButton.setButtonText (context.getCancelButtonText());
        cancelButton.onClick = [run = cancelFunction, leave = cancelNavigateOut] { runThenLeave (run, leave); };
    }
}
