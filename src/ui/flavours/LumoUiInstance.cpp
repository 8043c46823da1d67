#include "ui/flavours/LumoUiInstance.h"

#include "ui/flavours/LumoViewRegistry.h"

const juce::String LumoUiInstance::powerOnViewName ("PowerOnView");
const juce::String LumoUiInstance::sliderViewName ("Slider");

const juce::StringArray LumoUiInstance::onboardingViewNames { "PowerOnView", "ConnectDeviceView",
                                                              "FirmwareUpdateView" };

LumoUiInstance::LumoUiInstance (const juce::Identifier& typeId) : UiInstance (typeId) {}

LumoUiInstance::~LumoUiInstance() = default;

void LumoUiInstance::initDerived()
{
    commProperties.wrap (runtimeDeviceTree);
    firmwareUpdateProperties.wrap (runtimeDeviceTree);
    appProperties.wrap (persistentDeviceTree);
    deviceProperties.wrap (runtimeDeviceTree);

    // The prompts hear the connection and firmware records: a firmware
    // version or feed change may offer an update, the bootloader mode offers
    // it while the update service is idle, the recovery states show the
    // recovery message and an ended upload its result.
    firmwarePrompts = std::make_unique<FirmwareUpdatePrompts> (persistentDeviceTree, runtimeDeviceTree);
    firmwarePrompts->onboardingViewNames = onboardingViewNames;
    firmwarePrompts->setViewController (viewController);
}

juce::String LumoUiInstance::getHomeViewName()
{
    return appProperties.getWelcomeScreenActive() ? powerOnViewName : sliderViewName;
}

void LumoUiInstance::registerViews (ViewController* controller)
{
    viewController = controller;
    if (firmwarePrompts != nullptr)
        firmwarePrompts->setViewController (viewController);
    if (viewController == nullptr)
        return;

    LumoViewRegistry::registerViews (*viewController, LumoViewRegistry::firstGenerationViewNames);
}
