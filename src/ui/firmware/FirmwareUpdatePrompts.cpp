/*
 * Turns changes in the connection and firmware-update records into dialogs on the view stack. The
 * constructor sets the record callbacks and then starts listening: a new firmware version or feed
 * download leads to a checked offer, DFU mode to an offer that skips the version and onboarding
 * checks, the recovery states to the recovery dialog, and an upload status to a result dialog.
 * Offers and results both fill a DialogText and pass through openDialog, which packs texts, button
 * actions and leaving rules into one tree for the view controller. The update and retry buttons
 * come back here through a weak reference and end in startUpdate.
 */
#include "ui/firmware/FirmwareUpdatePrompts.h"

#include "firmware/FirmwareUpdaterService.h"
#include "foundation/CallableRegistry.h"
#include "ui/firmware/FirmwareNotices.h"
#include "ui/firmware/FirmwareUpdateLauncher.h"
#include "ui/framework/BrenvikView.h"
#include "ui/framework/BrenvikViewProperties.h"
#include "ui/framework/OkCancelDialogContext.h"
#include "ui/framework/OkCancelDialogWithContext.h"
#include "ui/framework/ProgressDialog.h"
#include "ui/framework/ViewController.h"

namespace
{
// A missing service counts as not running, so false does not mean that findInstance() will return
// an object; callers that need the service must test the pointer themselves.
bool isServiceRunning()
{
    auto* service = FirmwareUpdaterService::findInstance();
    return service != nullptr && service->isThreadRunning();
}
} // namespace

FirmwareUpdatePrompts::FirmwareUpdatePrompts (const juce::ValueTree& persistentDeviceTree,
                                              const juce::ValueTree& runtimeTree)
    : runtimeDeviceTree (runtimeTree)
{
    commProperties.wrap (runtimeDeviceTree);
    // Only the update record is created when absent. The connection record may stay unbound, which
    // is why its listener is added and removed behind isBound().
    firmwareUpdateProperties.wrapOrCreate (runtimeDeviceTree);
    appProperties.wrap (persistentDeviceTree);

    // The callbacks run on the writing thread; what they show is posted, and
    // dropped should this object go first.
    commProperties.onFirmwareVersion = [this] (const juce::String&)
    { poster.runOrPost ([this] { displayFirmwareUpdatePromptIfNeeded(); }); };
    // The flag passed in is ignored: the check reads the stored property again when it runs, which
    // may be later than this callback.
    firmwareUpdateProperties.onFirmwareUpdateInfoDownloaded = [this] (bool)
    { poster.runOrPost ([this] { displayFirmwareUpdatePromptIfNeeded(); }); };
    commProperties.onConnectedStatus = [this] (CommProperties::ConnectionStatus status)
    {
        // DFU mode raises no prompt while the update service is running; the service is tested
        // here, before anything is posted.
        if (status == CommProperties::DfuMode && ! isServiceRunning())
            poster.runOrPost ([this] { promptForFirmwareUpdate(); });
        else if (status == CommProperties::BootloaderVolumeRecovery || status == CommProperties::FallbackVolumeRecovery)
        {
            // The mode is worked out now and captured by value, so the posted dialog matches the
            // status that triggered it even if the record has changed since.
            const auto mode = status == CommProperties::BootloaderVolumeRecovery ? RecoveryMode::bootloaderVolume
                                                                                 : RecoveryMode::fallbackVolume;
            poster.runOrPost ([this, mode] { displayRecoveryDialog (viewController.getComponent(), mode); });
        }
    };
    firmwareUpdateProperties.onFirmwareUploadStatus = [this] (juce::String status)
    { handleFirmwareUploadStatusChange (status); };

    // Listening starts once all callbacks are set. JUCE does not replay current values to a new
    // listener, so a state already in the tree raises nothing until it changes.
    if (commProperties.isBound())
        commProperties.valueTree.addListener (&commProperties);
    firmwareUpdateProperties.valueTree.addListener (&firmwareUpdateProperties);
}

FirmwareUpdatePrompts::~FirmwareUpdatePrompts()
{
    // JUCE keeps listeners per ValueTree object, so each wrapper is removed from the same tree
    // object it was added to.
    if (commProperties.isBound())
        commProperties.valueTree.removeListener (&commProperties);
    firmwareUpdateProperties.valueTree.removeListener (&firmwareUpdateProperties);
}

void FirmwareUpdatePrompts::setViewController (ViewController* controller)
{
    viewController = controller;
}

// Gives an empty string both without a controller and with an empty view stack; callers compare
// names and need no null checks.
juce::String FirmwareUpdatePrompts::topViewName() const
{
    auto* top = viewController != nullptr ? viewController->getTopView() : nullptr;
    return top != nullptr ? top->viewProperties.getViewName() : juce::String();
}

bool FirmwareUpdatePrompts::isOnboardingOnTop() const
{
    const auto name = topViewName();
    return name.isNotEmpty() && onboardingViewNames.contains (name);
}

// Offers an update only when all conditions hold together: service idle, instrument connected,
// feed information downloaded, a newer version reported by the service, and no onboarding view on
// top. Version and feed can arrive in either order, since each one triggers this same check and
// the later one completes it.
void FirmwareUpdatePrompts::displayFirmwareUpdatePromptIfNeeded()
{
    const auto onboarding = isOnboardingOnTop();
    if (isServiceRunning() || commProperties.getConnectionStatus() != CommProperties::Connected)
        return;
    // A property that was never written reads as false, so the version is not compared before the
    // feed is there.
    if (! (bool) firmwareUpdateProperties.valueTree.getProperty (
            FirmwareUpdateProperties::FirmwareUpdateInfoDownloadedId, false))
        return;

    auto* service = FirmwareUpdaterService::findInstance();
    if (service != nullptr && service->isUpdateAvailable (commProperties.getFirmwareVersion()) && ! onboarding)
        promptForFirmwareUpdate();
}

// Opens the offer without checking whether one is due; that is left to the caller. Over a serial
// connection, the update button uses dontGoBack, so the prompt stays open beneath the progress
// dialog. Over other connections, the only button dismisses the prompt with goBackOnce.
void FirmwareUpdatePrompts::promptForFirmwareUpdate()
{
    DialogText text;
    text.title = TRANS ("Firmware Update Available");
    auto navigateOut = NavigateOutProperty::dontGoBack;

    if (appProperties.getCommType() == SerialCommType)
    {
        text.description = TRANS ("Update to make sure Lumo sounds as good as it possibly can.");
        text.okText = TRANS ("GET IT");
        text.okAction = startUpdateAction();
        text.cancelText = TRANS ("NOT RIGHT NOW");
        text.cancelAction = [] {};
        text.hasCancel = true;
    }
    else
    {
        text.description = TRANS ("Connect Lumo to the desktop app via USB to update.");
        text.okText = TRANS ("DISMISS");
        text.okAction = [] {};
        navigateOut = NavigateOutProperty::goBackOnce;
    }

    openDialog (text, navigateOut, NavigateOutProperty::goBackOnce);
}

std::function<void()> FirmwareUpdatePrompts::startUpdateAction()
{
    // The dialog may outlive this object: its button holds it weakly.
    juce::WeakReference<FirmwareUpdatePrompts> weak (this);
    return [weak]
    {
        if (auto* prompts = weak.get())
            prompts->startUpdate();
    };
}

void FirmwareUpdatePrompts::startUpdate()
{
    // The port name is read when the button is pressed, not when the prompt was opened.
    FirmwareUpdateLauncher::launch (viewController.getComponent(), runtimeDeviceTree,
                                    firmwareUpdateProperties.getSerialPortName(), nullptr);
}

// Maps a final upload status to a result dialog and ignores other values. Success with an
// OK/Cancel dialog already on top returns early, leaving that dialog and the progress display
// untouched. A failure offers a retry only while the instrument is still connected; otherwise the
// text asks for a reconnect.
void FirmwareUpdatePrompts::handleFirmwareUploadStatusChange (const juce::String& status)
{
    DialogText text;
    text.okText = TRANS ("OK");
    text.okAction = [] {};

    if (status == FirmwareUpdateProperties::FirmwareUploadStatusSuccess)
    {
        if (topViewName() == OkCancelDialogWithContext::BrenvikViewName)
            return;
        text.title = TRANS ("Firmware Update Successful");
    }
    else if (status == FirmwareUpdateProperties::FirmwareUploadStatusFailed)
    {
        text.title = TRANS ("Firmware Update Failed");
        if (commProperties.getConnectionStatus() == CommProperties::Connected)
        {
            text.okText = TRANS ("RETRY");
            text.okAction = startUpdateAction();
            text.cancelText = TRANS ("CANCEL");
            text.cancelAction = [] {};
            text.hasCancel = true;
        }
        else
            text.description = TRANS ("Please reconnect to your Lumo and retry.");
    }
    else if (status == FirmwareUpdateProperties::FirmwareUploadStatusCancelled)
        text.title = TRANS ("Firmware Update Canceled");
    else
        return;

    // RETRY opens the progress dialog over this one as GET IT does over its
    // prompt: this dialog stays, and the progress dialog's own rule unwinds
    // both when the retried update ends. Leaving here would close the
    // progress dialog just opened.
    const bool retries = text.hasCancel;
    // The progress display is taken down before the result opens, so the result dialog is the one
    // left on top.
    FirmwareUpdateLauncher::hideProgress (viewController.getComponent(), runtimeDeviceTree);
    openDialog (text, retries ? NavigateOutProperty::dontGoBack : NavigateOutProperty::goBackTwice,
                NavigateOutProperty::goBackOnce);
}

void FirmwareUpdatePrompts::openDialog (const DialogText& text, NavigateOutProperty::Id navigateOut,
                                        NavigateOutProperty::Id navigateOutFromCancel)
{
    if (viewController == nullptr)
        return;

    BrenvikViewProperties view (OkCancelDialogWithContext::BrenvikViewName, TransitionProperty::easeBottom, true);
    view.setNavigateOut (navigateOut, false);
    view.setNavigateOutFromCancel (navigateOutFromCancel, false);

    OkCancelDialogContext context;
    // The context wraps the view's own tree, so texts and button functions travel inside the tree
    // handed to navigateTo.
    context.wrapOrCreate (view.valueTree);
    context.setTitle (text.title);
    context.setDescription (text.description);
    context.setOkButtonText (text.okText);
    // Both entries are declared at function scope, not inside the conditions, so they are still
    // alive when navigateTo runs.
    const CallableRegistry::Entry ok (text.okAction);
    if (text.hasOk)
        context.setOkFunction (ok);
    const CallableRegistry::Entry cancel (text.cancelAction);
    if (text.hasCancel)
    {
        context.setCancelButtonText (text.cancelText);
        context.setCancelFunction (cancel);
    }

    viewController->navigateTo (view.valueTree);
}
