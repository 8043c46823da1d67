#pragma once

#include "device/instances/DeviceInstance.h"
#include "device/instances/UiInstance.h"

#include <memory>

/** One entry of the device manager: a device instance and its UI flavour
    (which may be absent). The flavour is destroyed before the instance. */
struct DeviceInfo
{
    DeviceInfo (std::unique_ptr<DeviceInstance> device, std::unique_ptr<UiInstance> ui)
        : deviceInstance (std::move (device)), uiInstance (std::move (ui))
    {
    }

    // Members go in reverse order: the flavour first, then the instance.
    std::unique_ptr<DeviceInstance> deviceInstance;
    std::unique_ptr<UiInstance> uiInstance;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceInfo)
};
