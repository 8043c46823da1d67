#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ViewController;

/** Brings up the Bluetooth LE MIDI pairing window, at most one at a time:
    asking again while it is open brings the open one to the front. Where the
    system offers no pairing window (JUCE has none on Linux), the user is told
    in a message dialog to pair the instrument in the system's Bluetooth
    settings, again one dialog at a time. Message thread only. */
class UniqueBluetoothMidiDevicePairingDialogue
{
public:
    /** Opens the window, or brings the open one to the front. bounds may be
        null, leaving the window at the system's own place; controller shows
        the message where there is no pairing window. */
    static void open (const juce::Rectangle<int>* bounds, ViewController* controller);

    /** Whether the pairing window or the message opened by open() is open. */
    static bool isOpen();

    /** Whether this system has a pairing window. */
    static bool isPairingWindowAvailable();

    /** The message shown where the system has no pairing window. */
    static juce::String getNotAvailableText();

private:
    static void showNotAvailableMessage (ViewController& controller);

    static bool bleDialogOpened;
    static juce::Component::SafePointer<juce::Component> messageDialog;

    UniqueBluetoothMidiDevicePairingDialogue() = delete;
};
