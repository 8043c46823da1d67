/*
 * Fills the shared OK/Cancel card from the message record under the view properties, then reduces
 * it to a single button.
 */
#include "ui/framework/MessageDialogContent.h"

#include "ui/framework/MessageDialogProperties.h"

MessageDialogContent::MessageDialogContent (const juce::ValueTree& viewPropertiesTree,
                                            const juce::ValueTree& persistentTree, const juce::ValueTree& runtimeTree,
                                            VoidFunction okFunction, VoidFunction cancelFunction)
    : BrenvikOkCancelDialogContent (viewPropertiesTree, persistentTree, runtimeTree, okFunction, cancelFunction)
{
    MessageDialogProperties properties;
    properties.wrap (viewPropertiesTree);
    const auto text = properties.getMessage();

    // The stored header is read only for the custom kind; an error or plain message shows its
    // fixed title even if a header is present.
    switch (properties.getDialogType())
    {
        case MessageDialogProperties::error:
            titleLabel.setText ("ERROR", juce::dontSendNotification);
            break;
        case MessageDialogProperties::custom:
            titleLabel.setText (properties.getHeaderText(), juce::dontSendNotification);
            break;
        case MessageDialogProperties::message:
        default:
            titleLabel.setText ("Information", juce::dontSendNotification);
            break;
    }

    messageText.setText (text);
    cancelButton.setVisible (false);
    okButton.setButtonText ("OK");

    auto okCopy = okFunction;
    // A click comes after this constructor has returned, so the handler owns a copy of the
    // function instead of referring to the parameter. With an empty function the button does
    // nothing.
    okButton.onClick = [okCopy]
    {
        if (okCopy)
            okCopy();
    };
}
