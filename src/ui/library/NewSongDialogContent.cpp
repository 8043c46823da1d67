/*
 * Sets the texts of the new-song card and redirects its confirm button to a message dialog. The
 * message is written into the target view's properties before navigation starts, so it travels
 * with them.
 */
#include "ui/library/NewSongDialogContent.h"

#include "ui/framework/MessageDialog.h"
#include "ui/framework/MessageDialogProperties.h"

const juce::String NewSongDialogContent::unsupportedMessage ("Unsupported operation!!!");

NewSongDialogContent::NewSongDialogContent (const juce::ValueTree& viewPropertiesTree,
                                            const juce::ValueTree& persistentTree, const juce::ValueTree& runtimeTree,
                                            VoidFunction okFunction, VoidFunction goBackFunction)
    : BrenvikOkCancelDialogContent (viewPropertiesTree, persistentTree, runtimeTree, std::move (okFunction),
                                    std::move (goBackFunction))
{
    titleLabel.setText ("New Song", juce::dontSendNotification);
    messageText.setText ("This will replace the current unsaved song in Lumo.");
    if (okButton.getButtonText() != "SEND TO LUMO")
        okButton.setButtonText ("SEND TO LUMO");
    // Set after the base constructor has run, so this replaces any click handler the base
    // installed from okFunction.
    okButton.onClick = [this] { showUnsupportedMessage(); };
}

void NewSongDialogContent::showUnsupportedMessage()
{
    BrenvikViewProperties properties (MessageDialog::BrenvikViewName, TransitionProperty::easeBottom, true);
    MessageDialogProperties message;
    // Wrapping the tree of properties makes setMessage write into the very record that navigateTo
    // receives.
    message.wrapOrCreate (properties.valueTree);
    message.setMessage (unsupportedMessage);
    navigateTo (properties);
}
