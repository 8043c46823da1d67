#pragma once

#include "device/instances/DeviceInfo.h"
#include "device/instances/DeviceTypeList.h"

#include <functional>
#include <memory>
#include <vector>

/** Keeps the supported device types in the runtime root's "DeviceTypeList",
    builds one device instance per type with the UI flavour that the
    application's factory makes for it, initialises them in order and starts
    the one the application names. */
class DeviceManager
{
public:
    using UiInstanceFactory = std::function<std::unique_ptr<UiInstance> (const juce::Identifier& deviceTypeId)>;
    using UiInstanceReady = std::function<void (UiInstance*)>;

    DeviceManager() = default;
    virtual ~DeviceManager();

    /** Binds the root records and the type list (created when missing). */
    void init (const juce::ValueTree& persistentRootTree, const juce::ValueTree& runtimeRootTree);

    /** Appends one "DeviceType" per id, then builds and initialises an
        instance for every child of the type list. */
    void initDeviceList (const std::vector<juce::Identifier>& deviceTypeIds);

    /** Starts the first instance of the id and hands its UI flavour to the
        application; an id without an instance changes nothing. */
    void startDevice (const juce::Identifier& deviceTypeId);

    /** The instance class for an id; none for an unknown id. */
    virtual std::unique_ptr<DeviceInstance> createDeviceInstance (const juce::Identifier& deviceTypeId);

    PersistentRootProperties persistentRoot;
    RuntimeRootProperties runtimeRoot;
    DeviceTypeList deviceTypeList;
    std::vector<std::unique_ptr<DeviceInfo>> deviceInfos;
    std::vector<DeviceInfo*> activeDevices;
    UiInstanceFactory uiInstanceFactory;
    UiInstanceReady onUiInstanceReady;

private:
    /** Builds and initialises the entry for one "DeviceType" child; returns
        whether to go on with the next child. */
    bool instantiate (const juce::ValueTree& deviceTypeNode);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceManager)
};
