#include "ui/framework/ProgressDialog.h"

#include "device/state/LumoDeviceProperties.h"
#include "foundation/DebugLog.h"
#include "foundation/MessageThreadPoster.h"
#include "ui/framework/ProgressDialogContent.h"
#include "ui/framework/ViewController.h"

const juce::String ProgressDialog::BrenvikViewName ("Progress Dialog");

void ProgressDialog::updateProgressMessage (const juce::ValueTree& runtimeDeviceTree, const juce::String& message)
{
    // Posted when off the message thread, ahead of the navigation that the
    // controller posts after it. The text goes to the device tree, which
    // outlives every view, so the poster is the program's own.
    static MessageThreadPoster poster;
    poster.runOrPost (
        [tree = runtimeDeviceTree, message]
        {
            LumoDeviceProperties deviceProperties (LumoDeviceProperties::LumoDevicePropertiesId);
            deviceProperties.wrap (tree);
            deviceProperties.setProgressMessage (message);
        });
}

ProgressDialog::ProgressDialog (const juce::ValueTree& viewPropertiesTree, const juce::ValueTree& persistentTree,
                                const juce::ValueTree& runtimeTree)
    : BrenvikDialog (viewPropertiesTree, persistentTree, runtimeTree)
{
    // The dialog takes every click itself, so none reaches the content or below.
    setInterceptsMouseClicks (true, false);
    setDialogContent (std::make_unique<ProgressDialogContent> (viewPropertiesTree, persistentTree, runtimeTree,
                                                               extractNavigateOut()));
}

ProgressDialog::~ProgressDialog()
{
    DebugLog ("ProgressDialog.cpp", "closed " + BrenvikViewName);
}

ViewController::ProgressHandle ProgressDialog::showProgressDialog (ViewController* controller,
                                                                   const juce::ValueTree& runtimeDeviceTree,
                                                                   const juce::String& message,
                                                                   NavigateOutProperty::Id navigateOut)
{
    updateProgressMessage (runtimeDeviceTree, message);
    return controller != nullptr ? controller->showProgressDialog (BrenvikViewName, navigateOut) : 0;
}

void ProgressDialog::hideProgressDialog (ViewController* controller, const juce::ValueTree& runtimeDeviceTree,
                                         ViewController::ProgressHandle handle)
{
    updateProgressMessage (runtimeDeviceTree, {});
    if (controller != nullptr)
        controller->hideProgressDialog (handle);
}
