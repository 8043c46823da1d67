#include "device/instances/PavonaDeviceInstance.h"

const juce::Identifier PavonaDeviceInstance::DeviceId ("PavonaType");

void PavonaDeviceInstance::init (const juce::ValueTree& persistentRootTree,
                                 const juce::ValueTree& runtimeRootTree)
{
    baseInit (DeviceId, persistentRootTree, runtimeRootTree);
}

void PavonaDeviceInstance::initComms()
{
    commProperties.wrap (runtimeDeviceTree);
}

void PavonaDeviceInstance::initContent()
{
    directoryCounters.wrapOrCreate (persistentDeviceTree);
    LumoDeviceInstance::initContent();
    sampleManager = std::make_unique<SampleManager> (contentPool, persistentDeviceTree);
    sampleManager->addDefaultLocations();
}
