#include "ui/library/OverwriteSongDialogContent.h"

#include "ui/library/OverwriteSongDialogContext.h"

OverwriteSongDialogContent::OverwriteSongDialogContent (const juce::ValueTree& viewPropertiesTree,
                                                        const juce::ValueTree& persistentTree,
                                                        const juce::ValueTree& runtimeTree, VoidFunction okFunction,
                                                        VoidFunction goBackFunction)
    : BrenvikOkCancelDialogContent (viewPropertiesTree, persistentTree, runtimeTree, std::move (okFunction),
                                    goBackFunction)
{
    OverwriteSongDialogContext context;
    context.wrap (viewPropertiesTree);
    const auto songName = context.getSongName();
    overwriteFunction = context.getOverwriteFunction();
    cancelFunction = context.getCancelFunction();

    // The name goes in as it is stored: not trimmed, not quoted.
    titleLabel.setText ("Overwrite " + songName, juce::dontSendNotification);
    messageText.setText ("Song " + songName + " already exists in the Library.");
    if (okButton.getButtonText() != "OVERWRITE")
        okButton.setButtonText ("OVERWRITE");

    // The handlers hold copies: the opener's function may navigate and so
    // delete this card while its click is running.
    okButton.onClick = [run = overwriteFunction]
    {
        if (run)
            run();
    };
    cancelButton.onClick = [run = cancelFunction, leave = std::move (goBackFunction)]
    {
        if (run)
            run();
        if (leave)
            leave();
    };
}
