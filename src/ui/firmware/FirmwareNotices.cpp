/*
 * Builds two dialogs as property trees and passes them to the view controller; without a
 * controller both functions do nothing. The volume notice navigates directly on the calling
 * thread, while the recovery message goes through the controller's poster.
 */
#include "ui/firmware/FirmwareNotices.h"

#include "firmware/PavonaRecoveryUtility.h"
#include "foundation/CallableRegistry.h"
#include "ui/framework/BrenvikViewProperties.h"
#include "ui/framework/MessageDialog.h"
#include "ui/framework/MessageDialogProperties.h"
#include "ui/framework/OkCancelDialogContext.h"
#include "ui/framework/OkCancelDialogWithContext.h"
#include "ui/framework/ViewController.h"

void displayRemovableVolumeWarningForMac (ViewController* controller, const std::function<void()>* okAction)
{
    if (controller == nullptr)
        return;

    BrenvikViewProperties view (OkCancelDialogWithContext::BrenvikViewName, TransitionProperty::easeBottom, true);
    view.setNavigateOut (NavigateOutProperty::goBackOnce, true);

    OkCancelDialogContext context;
    // The context is attached to the view's tree because that tree is all navigateTo receives.
    context.wrapOrCreate (view.valueTree);
    context.setTitle (TRANS ("Firmware Update"));
    context.setDescription (
        TRANS ("If macOS requests permission to access files \non a removable volume, please select 'OK'."));
    context.setOkButtonText (TRANS ("OK"));
    // A null okAction is registered as an empty function, so the pointer is never followed when
    // the caller wants no action.
    const CallableRegistry::Entry ok (okAction != nullptr ? *okAction : std::function<void()>());
    context.setOkFunction (ok);

    controller->navigateTo (view.valueTree);
}

void displayRecoveryDialog (ViewController* controller, RecoveryMode)
{
    if (controller == nullptr)
        return;
    // The text is chosen and translated in the calling thread, and the lambda carries its own
    // copy.
    const auto message =
        PavonaRecoveryUtility::hasCarriedImages()
            ? TRANS ("Restoring Lumo 2 to normal operation.\nPlease wait while it restarts.")
            : TRANS ("This build of the app carries no recovery images,\nso Lumo 2 cannot be restored here.");

    // The controller is captured as a plain pointer, so it has to outlive a call that is posted
    // for later.
    controller->getPoster().runOrPost (
        [controller, message]
        {
            BrenvikViewProperties view (MessageDialog::BrenvikViewName, TransitionProperty::easeBottom, true);
            MessageDialogProperties dialog;
            dialog.wrapOrCreate (view.valueTree);
            dialog.setDialogType (MessageDialogProperties::error);
            dialog.setMessage (message);
            controller->navigateTo (view.valueTree);
        });
}
