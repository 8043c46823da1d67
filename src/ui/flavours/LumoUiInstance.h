#pragma once

#include "device/instances/UiInstance.h"
#include "device/link/CommProperties.h"
#include "device/state/LumoDeviceProperties.h"
#include "firmware/FirmwareUpdateProperties.h"
#include "foundation/LumoAppProperties.h"
#include "ui/firmware/FirmwareUpdatePrompts.h"
#include "ui/framework/ViewController.h"

#include <memory>

/** The view side of the first-generation instrument and the base of the
    second generation's: it registers the device type's views with the view
    controller, names the home view (the power-on page while the welcome
    screens are active, the home slider afterwards) and raises the firmware
    prompts, result dialogs and recovery message when the connection and
    firmware records say so. */
class LumoUiInstance : public UiInstance
{
public:
    static const juce::String powerOnViewName;
    static const juce::String sliderViewName;

    /** The onboarding screens, which offer a firmware update themselves. */
    static const juce::StringArray onboardingViewNames;

    explicit LumoUiInstance (const juce::Identifier& typeId);
    ~LumoUiInstance() override;

    /** Binds the flavour's records and installs the firmware prompts, whose
        triggers are the connection and firmware records' callbacks. */
    void initDerived() override;
    juce::String getHomeViewName() override;

    /** Keeps the controller and registers the first generation's view names
        from the view registry. */
    void registerViews (ViewController* controller) override;

protected:
    FirmwareUpdateProperties firmwareUpdateProperties;
    CommProperties commProperties;
    ViewController* viewController = nullptr;
    LumoAppProperties appProperties;
    LumoDeviceProperties deviceProperties { LumoDeviceProperties::LumoDevicePropertiesId };
    std::unique_ptr<FirmwareUpdatePrompts> firmwarePrompts;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LumoUiInstance)
};
