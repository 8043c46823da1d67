#pragma once

#include "ui/firmware/RecoveryMode.h"

#include <functional>

class ViewController;

// The two notices of the firmware road that stand outside an update's own
// dialogs: the first launch's removable-volume notice and the recovery message.

/** The one-time notice that the system may ask for access to a removable
    volume; its single OK button runs okAction (copied while the dialog is
    built, inside this call). */
void displayRemovableVolumeWarningForMac (ViewController* controller, const std::function<void()>* okAction);

/** The message shown while the instrument is restored from a loader volume
    (the same for both volumes); from any thread. A build without recovery
    images says so instead. */
void displayRecoveryDialog (ViewController* controller, RecoveryMode mode);
