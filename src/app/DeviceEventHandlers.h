#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ViewController;

/** What the application does when the started instrument's connection record
    reports a new serial number or a general communication error. The
    handlers may run on any thread; everything that touches views is handed
    to the message thread. */
namespace DeviceEventHandlers
{
/** A second-generation instrument detected within this many milliseconds
    after the device start sends the user home. */
constexpr juce::uint32 homeNavigationWindowMs = 5000;

/** The serial number that stands for "no instrument". */
const juce::String& placeholderSerialNumber();

/** Serial-number handler. deviceModel is the connection record's model (0 not
    connected, 1 first, 2 second generation); msSinceDeviceStart is the
    unsigned 32-bit difference of the millisecond counter since the device was
    started. */
void handleHardwareSerialNumber (const juce::String& serialNumber, int deviceModel, juce::uint32 msSinceDeviceStart,
                                 juce::Component::SafePointer<ViewController> controller,
                                 const juce::String& downloadUrl);

/** Every general error text reported since start, copied under the list's
    lock and joined with "\n". */
juce::String joinCommsErrors();

/** The message of the first rule that the joined error text matches, or the
    empty text when no dialog is to be shown. */
juce::String chooseCommsErrorMessage (const juce::String& joinedErrors);

/** Chooses the dialog for the joined error text on the message thread and
    opens it as an error message dialog. */
void displayCommsErrorDialog (const juce::String& joinedErrors,
                              juce::Component::SafePointer<ViewController> controller);

/** Opens a "MessageDialog" view: with a header text the custom kind, else
    the error kind when isError is set, else a plain message. */
void openMessageDialog (ViewController& controller, const juce::String& headerText, bool isError,
                        const juce::String& message);
} // namespace DeviceEventHandlers
