#pragma once

#include "foundation/LumoAppProperties.h"
#include "device/instances/UiInstance.h"
#include "device/link/CommProperties.h"
#include "device/state/LumoDeviceProperties.h"

/** The view side of the first-generation instrument and the base of the
    second generation's: it registers the device type's views with the view
    controller and names the home view, which is the power-on page while the
    welcome screens are active and the home slider afterwards. */
class LumoUiInstance : public UiInstance
{
public:
    static const juce::String powerOnViewName;
    static const juce::String sliderViewName;

    explicit LumoUiInstance (const juce::Identifier& typeId);
    ~LumoUiInstance() override;

    void initDerived() override;
    juce::String getHomeViewName() override;
    void registerViews (ViewController* controller) override;

protected:
    CommProperties commProperties;
    ViewController* viewController = nullptr;
    LumoAppProperties appProperties;
    LumoDeviceProperties deviceProperties { LumoDeviceProperties::LumoDevicePropertiesId };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LumoUiInstance)
};
