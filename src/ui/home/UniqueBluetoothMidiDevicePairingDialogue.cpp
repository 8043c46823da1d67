/*
 * Guards the system's Bluetooth pairing window and its substitute message with two static values,
 * so a second request does not stack another on top. open() checks for a showing message first,
 * then whether a pairing window exists at all, and then whether one is already up. The flag is
 * cleared by the window's exit callback, while the message pointer clears itself when the dialog
 * is deleted.
 */
#include "ui/home/UniqueBluetoothMidiDevicePairingDialogue.h"

#include "foundation/DebugLog.h"
#include "ui/framework/MessageDialog.h"
#include "ui/framework/MessageDialogProperties.h"
#include "ui/framework/ViewController.h"

#include <juce_audio_utils/juce_audio_utils.h>

bool UniqueBluetoothMidiDevicePairingDialogue::bleDialogOpened = false;
juce::Component::SafePointer<juce::Component> UniqueBluetoothMidiDevicePairingDialogue::messageDialog;

namespace
{
const juce::String logTag ("Bluetooth");
} // namespace

bool UniqueBluetoothMidiDevicePairingDialogue::isPairingWindowAvailable()
{
    return juce::BluetoothMidiDevicePairingDialogue::isAvailable();
}

bool UniqueBluetoothMidiDevicePairingDialogue::isOpen()
{
    return bleDialogOpened || messageDialog != nullptr;
}

void UniqueBluetoothMidiDevicePairingDialogue::open (const juce::Rectangle<int>* bounds, ViewController* controller)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (messageDialog != nullptr)
    {
        // Passing false raises the dialog without taking keyboard focus.
        messageDialog->toFront (false);
        return;
    }

    if (! isPairingWindowAvailable())
    {
        if (controller != nullptr)
            showNotAvailableMessage (*controller);
        else
            DebugLog (logTag, "no pairing window on this system and no view to say so");
        return;
    }

    // The system's own window cannot be raised through the framework: a
    // request while it is open leaves it where it is.
    if (bleDialogOpened)
        return;

    // The framework takes a pointer to a non-const rectangle, so the caller's bounds are copied
    // first.
    juce::Rectangle<int> area;
    if (bounds != nullptr)
        area = *bounds;
    // The result is stored as the flag, so a window that failed to open does not block the next
    // request.
    bleDialogOpened = juce::BluetoothMidiDevicePairingDialogue::open (
        juce::ModalCallbackFunction::create ([] (int) { bleDialogOpened = false; }),
        bounds != nullptr ? &area : nullptr);
}

juce::String UniqueBluetoothMidiDevicePairingDialogue::getNotAvailableText()
{
    return TRANS ("This app cannot pair Bluetooth MIDI devices on this system. Pair your Lumo in the "
                  "system's Bluetooth settings, then choose BLUETOOTH again.");
}

void UniqueBluetoothMidiDevicePairingDialogue::showNotAvailableMessage (ViewController& controller)
{
    BrenvikViewProperties view (MessageDialog::BrenvikViewName, TransitionProperty::easeBottom, true);
    MessageDialogProperties dialog;
    dialog.wrapOrCreate (view.valueTree);
    dialog.setHeaderText (TRANS ("Bluetooth MIDI"));
    dialog.setMessage (getNotAvailableText());
    controller.navigateTo (view.valueTree);

    // The message is remembered if the view now on top holds this very tree. ValueTree equality
    // compares the shared object, not its contents, so another dialog with equal properties is not
    // mistaken for it.
    auto* top = controller.getTopView();
    if (top != nullptr && top->viewProperties.valueTree == view.valueTree)
        messageDialog = top;
}
