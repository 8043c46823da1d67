#pragma once

#include "device/link/Comm.h"
#include "foundation/PersistentRootProperties.h"
#include "foundation/RuntimeRootProperties.h"

#include <memory>

/** Model side of one instrument generation. It finds or creates its device
    type's child under each root tree and is initialised by the device manager
    in a fixed order: init, initAppData, initComms, initFwUpdater, then
    initContent when a UI flavour exists, and finally start. */
class DeviceInstance
{
public:
    DeviceInstance() = default;
    virtual ~DeviceInstance();

    /** Binds the instance to the two root trees (each concrete instance calls
        baseInit with its own id). */
    virtual void init (const juce::ValueTree& persistentRootTree, const juce::ValueTree& runtimeRootTree) = 0;

    /** Binds the root records and finds or creates the device type's child of
        each root: the first direct child of that type, else a new last child. */
    virtual void baseInit (const juce::Identifier& deviceTypeId, const juce::ValueTree& persistentRootTree,
                           const juce::ValueTree& runtimeRootTree);

    virtual void initAppData() = 0;
    virtual void initComms() = 0;
    virtual void initFwUpdater() = 0;
    virtual void initContent() = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual juce::Identifier getDeviceId() = 0;

    PersistentRootProperties persistentRoot;
    RuntimeRootProperties runtimeRoot;
    juce::ValueTree persistentDeviceTree;
    juce::ValueTree runtimeDeviceTree;

    /** The device's connection object, made by initComms. A base member, so it
        goes after every member of the derived instance. */
    std::unique_ptr<Comm> comm;

    /** The first direct child of root with the given type, appended when missing. */
    static juce::ValueTree findOrCreateChild (juce::ValueTree root, const juce::Identifier& type);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceInstance)
};
