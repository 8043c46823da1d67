#include "device/instances/LumoDeviceInstance.h"

const juce::Identifier LumoDeviceInstance::DeviceId ("LumoType");
const juce::Identifier LumoDeviceInstance::ConnectionSwitch::CommPropertiesId ("CommProperties");
const juce::Identifier LumoDeviceInstance::ConnectionSwitch::EnabledPropertyId ("enabled");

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
    // The connection object creates the connection record; bind to it only.
    commProperties.wrap (runtimeDeviceTree);
}

void LumoDeviceInstance::start()
{
    commProperties.setEnabled (true);
}

void LumoDeviceInstance::stop()
{
    commProperties.setEnabled (false);
}

bool LumoDeviceInstance::isConnectionEnabled() const
{
    return commProperties.isEnabled();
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
