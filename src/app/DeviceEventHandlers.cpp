/*
 * Turns serial-number and communication-error reports into navigation or message dialogs. Each
 * handler decides what it can on the calling thread and posts the rest through
 * callOnMessageThread, with values captured by copy and the controller as a safe pointer that is
 * tested when the posted code runs. Both dialog paths end in openMessageDialog, which fills a
 * view's property tree and navigates to it.
 */
#include "app/DeviceEventHandlers.h"

#include "device/link/CommProperties.h"
#include "foundation/DebugLog.h"
#include "foundation/MessageThread.h"
#include "ui/framework/MessageDialog.h"
#include "ui/framework/MessageDialogProperties.h"
#include "ui/framework/ViewController.h"

namespace DeviceEventHandlers
{
namespace
{
const juce::String logTag ("BrenvikApplication");
const juce::String homeViewName ("Slider");
} // namespace

const juce::String& placeholderSerialNumber()
{
    // Built on first use, so it doesn't depend on the initialization order of other globals.
    static const juce::String dashes ("---------");
    return dashes;
}

void handleHardwareSerialNumber (const juce::String& serialNumber, int deviceModel, juce::uint32 msSinceDeviceStart,
                                 juce::Component::SafePointer<ViewController> controller,
                                 const juce::String& downloadUrl)
{
    auto title = TRANS ("Lumo $1 Connected");
    // The $1 marks stay in the text until after translation, so the lookup keys remain constant.
    auto message = TRANS ("For Lumo $1, download the Lumo $1 app at\n") + downloadUrl + " ";

    if (deviceModel == 2)
    {
        DebugLog (logTag, "Lumo 2 detected with serial number " + serialNumber);

        // The limit is exclusive: 4999 ms still leads home, 5000 ms doesn't. Model 2 returns
        // either way and never reaches the download dialog.
        if (msSinceDeviceStart < homeNavigationWindowMs)
        {
            callOnMessageThread (
                [controller]
                {
                    if (controller == nullptr)
                        return;

                    // Looked up when the posted code runs, since the view may have changed by
                    // then. With no view at all, or with home on top, nothing happens.
                    auto* top = controller->getTopView();
                    if (top != nullptr && top->viewProperties.getViewName() != homeViewName)
                        controller->navigateHome (homeViewName);
                });
        }
        return;
    }

    // The placeholder has nine characters itself, so the length test alone would let it through.
    if (serialNumber.length() != 9 || serialNumber == placeholderSerialNumber())
        return;

    DebugLog (logTag, "lumo detected with serial number " + serialNumber);
    title = title.replace ("$1", "(1)");
    message = message.replace ("$1", "(1)");

    callOnMessageThread (
        [controller, title, message]
        {
            if (controller != nullptr)
                openMessageDialog (*controller, title, false, message);
        });
}

juce::String joinCommsErrors()
{
    juce::StringArray copy;
    {
        // The lock covers only the copy; joining happens after its release, so threads reporting
        // errors wait as briefly as possible.
        const juce::ScopedLock sl (CommProperties::commsErrorsCS);
        copy = CommProperties::commsErrors;
    }
    return copy.joinIntoString ("\n");
}

juce::String chooseCommsErrorMessage (const juce::String& joined)
{
    // The rules run in order and the first match wins. This one silences the dialog: text holding
    // both of its words gives an empty message even if "kErrorFileCommsBusy" also occurs. The two
    // words may come from different lines of the joined text.
    if (joined.contains ("kFileCreateDirectory") && joined.contains ("kErrorFileFileExists"))
        return {};

    if (joined.contains ("TYPE_DIRECTORY_LS") && joined.contains ("kErrorBulkTransferBusy"))
        return TRANS ("Could not list the contents of the connected lumo! Please try to restart your lumo and/or the "
                      "app.");

    if (joined.contains ("midi comms has stalled"))
        return TRANS ("Communications with your device have been broken. Please try to restart your app, and if that "
                      "doesn't work restart your lumo.");

    if (joined.contains ("kErrorFileCommsBusy"))
        return TRANS ("Your device is currently connected to another instance of the app. Please disconnect and try "
                      "again.");

    return {};
}

void displayCommsErrorDialog (const juce::String& joinedErrors, juce::Component::SafePointer<ViewController> controller)
{
    callOnMessageThread (
        [joinedErrors, controller]
        {
            const auto message = chooseCommsErrorMessage (joinedErrors);

            if (message.isNotEmpty() && controller != nullptr)
                openMessageDialog (*controller, {}, true, message);
        });
}

void openMessageDialog (ViewController& controller, const juce::String& headerText, bool isError,
                        const juce::String& message)
{
    BrenvikViewProperties viewProperties (MessageDialog::BrenvikViewName, TransitionProperty::easeBottom, true);

    MessageDialogProperties dialogProperties;
    // Binds the dialog's properties to the view's own tree, so what is set below travels with the
    // tree given to navigateTo. They are therefore filled in before navigating.
    dialogProperties.wrapOrCreate (viewProperties.valueTree);

    // A header takes precedence, so isError has no effect when both are given.
    if (headerText.isNotEmpty())
        dialogProperties.setHeaderText (headerText);
    else if (isError)
        dialogProperties.setDialogType (MessageDialogProperties::error);

    dialogProperties.setMessage (message);
    controller.navigateTo (viewProperties.valueTree);
}
} // namespace DeviceEventHandlers
