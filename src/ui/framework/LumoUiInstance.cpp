/*
 * Connects the application's device trees and dialogs to the view framework. initDerived() binds
 * the property wrappers, two of them to the same runtime tree, and has to run before
 * getHomeViewName(), which reads the persistent settings. registerViews() gives the controller a
 * factory for each dialog, so a dialog is built only when its factory is called.
 */
#include "ui/framework/LumoUiInstance.h"

#include "ui/framework/MessageDialog.h"
#include "ui/framework/OkCancelDialogWithContext.h"
#include "ui/framework/ProgressDialog.h"
#include "ui/framework/ViewController.h"

namespace
{
// Dialog needs a static BrenvikViewName and a constructor taking the three trees in this order.
template <typename Dialog>
void registerDialog (ViewController& controller)
{
    controller.registerView (Dialog::BrenvikViewName,
                             [] (const juce::ValueTree& properties, const juce::ValueTree& persistentTree,
                                 const juce::ValueTree& runtimeTree) -> std::unique_ptr<BrenvikView>
                             { return std::make_unique<Dialog> (properties, persistentTree, runtimeTree); });
}
} // namespace

const juce::String LumoUiInstance::powerOnViewName ("PowerOnView");
const juce::String LumoUiInstance::sliderViewName ("Slider");

LumoUiInstance::LumoUiInstance (const juce::Identifier& typeId) : UiInstance (typeId) {}

LumoUiInstance::~LumoUiInstance()
{
    // Mirrors the registration in initDerived(), so the tree no longer refers to the wrapper when
    // the members are destroyed.
    if (commProperties.isBound())
        commProperties.valueTree.removeListener (&commProperties);
}

void LumoUiInstance::initDerived()
{
    commProperties.wrap (runtimeDeviceTree);
    if (commProperties.isBound())
        commProperties.valueTree.addListener (&commProperties);

    appProperties.wrap (persistentDeviceTree);
    deviceProperties.wrap (runtimeDeviceTree);
}

juce::String LumoUiInstance::getHomeViewName()
{
    return appProperties.getWelcomeScreenActive() ? powerOnViewName : sliderViewName;
}

void LumoUiInstance::registerViews (ViewController* controller)
{
    // Stored before the test, so passing null clears the earlier pointer and registers nothing.
    viewController = controller;
    if (viewController == nullptr)
        return;

    registerDialog<MessageDialog> (*viewController);
    registerDialog<OkCancelDialogWithContext> (*viewController);
    registerDialog<ProgressDialog> (*viewController);
}
