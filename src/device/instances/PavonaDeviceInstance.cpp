#include "device/instances/PavonaDeviceInstance.h"

#include "device/protocol/PavonaComm.h"
#include "foundation/DebugLog.h"

const juce::Identifier PavonaDeviceInstance::DeviceId ("PavonaType");

void PavonaDeviceInstance::init (const juce::ValueTree& persistentRootTree,
                                 const juce::ValueTree& runtimeRootTree)
{
    baseInit (DeviceId, persistentRootTree, runtimeRootTree);
}

void PavonaDeviceInstance::initComms()
{
    startConnection (std::make_unique<PavonaComm>());

    // Called on the connection's threads; the log takes lines from any thread.
    commProperties.onConnectedStatus = [] (CommProperties::ConnectionStatus status)
    { DebugLog ("PavonaDeviceInstance", "connectedStatus: " + juce::String ((int) status)); };
    commProperties.valueTree.addListener (&commProperties);
}

void PavonaDeviceInstance::initContent()
{
    directoryCounters.wrapOrCreate (persistentDeviceTree);
    LumoDeviceInstance::initContent();
    sampleManager = std::make_unique<SampleManager> (contentPool, persistentDeviceTree);
    sampleManager->addDefaultLocations();
}
