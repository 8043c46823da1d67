#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Opens the Bluetooth LE MIDI pairing window, at most one at a time: asking
    again while it is open brings the open one to the front. This platform has
    no system pairing window, so the window says that pairing is not available
    here. Message thread only. */
class UniqueBluetoothMidiDevicePairingDialogue
{
public:
    /** Opens the window, or brings the open one to the front. bounds may be
        null, leaving the window at its own default place. */
    static void open (const juce::Rectangle<int>* bounds);

    /** Whether a window opened through open() is still open. */
    static bool isOpen() { return bleDialogOpened; }

    /** The open window, or null. */
    static juce::DocumentWindow* getOpenWindow();

    /** The text the window shows. */
    static juce::String getNotAvailableText();

private:
    class WindowHelper;

    static bool bleDialogOpened;
    static WindowHelper* windowHelper;

    UniqueBluetoothMidiDevicePairingDialogue() = delete;
};
