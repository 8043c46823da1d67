#include "device/instances/LumoDeviceInstance.h"

#include "device/protocol/LumoComm.h"

const juce::Identifier LumoDeviceInstance::DeviceId ("LumoType");

LumoDeviceInstance::~LumoDeviceInstance()
{
    if (commProperties.isBound())
        commProperties.valueTree.removeListener (&commProperties);
}

void LumoDeviceInstance::init (const juce::ValueTree& persistentRootTree,
                               const juce::ValueTree& runtimeRootTree)
{
    baseInit (DeviceId, persistentRootTree, runtimeRootTree);
}

void LumoDeviceInstance::initAppData()
{
    appProperties.wrapOrCreate (persistentDeviceTree);
}

void LumoDeviceInstance::initComms()
{
    startConnection (std::make_unique<LumoComm>());
}

void LumoDeviceInstance::startConnection (std::unique_ptr<Comm> connection)
{
    if (commProperties.isBound())
        commProperties.valueTree.removeListener (&commProperties);

    comm.reset();
    comm = std::move (connection);
    comm->init (persistentDeviceTree, runtimeDeviceTree);

    // The connection object has created the record; bind to it only.
    commProperties.wrap (runtimeDeviceTree);
}

void LumoDeviceInstance::start()
{
    commProperties.setValue (true, CommProperties::EnabledPropertyId, false);
}

void LumoDeviceInstance::stop()
{
    commProperties.setValue (false, CommProperties::EnabledPropertyId, false);
}

bool LumoDeviceInstance::isConnectionEnabled() const
{
    return (bool) commProperties.valueTree.getProperty (CommProperties::EnabledPropertyId, false);
}

void LumoDeviceInstance::initContent()
{
    presetLocations.wrapOrCreate (persistentDeviceTree);
    songLocations.wrapOrCreate (persistentDeviceTree);
    sampleLocations.wrapOrCreate (persistentDeviceTree);

    songManager = std::make_unique<SongManager> (contentPool, persistentDeviceTree, runtimeDeviceTree);
    presetManager = std::make_unique<PresetManager> (contentPool, persistentDeviceTree, runtimeDeviceTree);
    songManager->addDefaultLocations();
    presetManager->addDefaultLocations();
    editBufferManager.init (persistentDeviceTree, runtimeDeviceTree);
}
