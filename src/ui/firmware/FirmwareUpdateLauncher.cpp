#include "ui/firmware/FirmwareUpdateLauncher.h"

#include "ui/firmware/FirmwareNotices.h"

#include "firmware/FirmwareUpdaterService.h"
#include "foundation/Pathfinder.h"
#include "ui/framework/BrenvikViewProperties.h"
#include "ui/framework/MessageDialog.h"
#include "ui/framework/MessageDialogProperties.h"
#include "ui/framework/ProgressDialog.h"
#include "ui/framework/ViewController.h"

std::unique_ptr<FirmwareUpdateLauncher> FirmwareUpdateLauncher::launcher;
ViewController::ProgressHandle FirmwareUpdateLauncher::progress = 0;

namespace
{
int runCount = 0;
}

FirmwareUpdateLauncher::FirmwareUpdateLauncher (ViewController* viewController, const juce::ValueTree& tree,
                                                const juce::String& portName,
                                                const juce::Array<juce::File>& updateFiles)
    : controller (viewController), runtimeDeviceTree (tree), serialPortName (portName), files (updateFiles)
{
}

void FirmwareUpdateLauncher::launch (ViewController* controller, const juce::ValueTree& runtimeDeviceTree,
                                     const juce::String& serialPortName, const juce::Array<juce::File>* files)
{
    launcher = std::make_unique<FirmwareUpdateLauncher> (controller, runtimeDeviceTree, serialPortName,
                                                         files != nullptr ? *files : juce::Array<juce::File>());
    launchUpdate();
}

void FirmwareUpdateLauncher::resetRunCountForTests()
{
    runCount = 0;
}

void FirmwareUpdateLauncher::launchUpdate()
{
    if (launcher == nullptr)
        return;

    const auto first = runCount++ == 0;

    // The notice needs a view controller to show it; without one the update
    // starts at once.
    if (! first || launcher->controller == nullptr)
    {
        launcher->performUpdate();
        return;
    }

    // The delayed start acts on the request pending when it fires, and only
    // when that one has not been started yet by a later launch.
    const std::function<void()> startLater = []
    {
        juce::Timer::callAfterDelay (delayAfterNoticeMs,
                                     []
                                     {
                                         if (launcher != nullptr && ! launcher->performed)
                                             launcher->performUpdate();
                                     });
    };
    auto* controller = launcher->controller.getComponent();
    controller->getPoster().runOrPost ([controller, startLater]
                                       { displayRemovableVolumeWarningForMac (controller, &startLater); });
}

void FirmwareUpdateLauncher::performUpdate()
{
    performed = true;
    // The device instance builds the service at start-up; should it not have,
    // the service is built here on the real folder and tree, never on empty ones.
    auto& service =
        FirmwareUpdaterService::getInstance (Pathfinder::getFirmwareUpdateUtilitiesPath(), {}, runtimeDeviceTree);
    const bool busy = service.isThreadRunning();
    const bool taken =
        ! files.isEmpty() ? service.updateFromFiles (files, serialPortName) : service.requestUpdate (serialPortName);

    // A request the service refused has no progress to show, and nothing
    // would ever close it. A request refused because a run is going on is
    // answered here, once; the running run keeps its own dialogs and result.
    if (! taken)
    {
        if (busy)
            showAlreadyRunning (controller.getComponent());
        return;
    }
    progress = ProgressDialog::showProgressDialog (controller.getComponent(), runtimeDeviceTree,
                                                   TRANS ("Updating Firmware"), NavigateOutProperty::goBackTwice);
}

void FirmwareUpdateLauncher::hideProgress (ViewController* viewController, const juce::ValueTree& tree)
{
    ProgressDialog::hideProgressDialog (viewController, tree, std::exchange (progress, 0));
}

void FirmwareUpdateLauncher::showAlreadyRunning (ViewController* controller)
{
    if (controller == nullptr)
        return;
    // One answer on screen at a time, however often the user asks again.
    if (auto* top = controller->getTopView())
        if (top->viewProperties.getViewName() == MessageDialog::BrenvikViewName)
        {
            MessageDialogProperties shown;
            shown.wrap (top->viewProperties.valueTree);
            if (shown.getMessage() == FirmwareUpdaterService::alreadyRunningText)
                return;
        }

    BrenvikViewProperties view (MessageDialog::BrenvikViewName, TransitionProperty::easeBottom, true);
    MessageDialogProperties dialog;
    dialog.wrapOrCreate (view.valueTree);
    dialog.setDialogType (MessageDialogProperties::error);
    dialog.setMessage (FirmwareUpdaterService::alreadyRunningText);
    controller->navigateTo (view.valueTree);
}

void FirmwareUpdateLauncher::release()
{
    launcher.reset();
}
