/*
 * Binds one instrument's state trees to the synchronisation steps and takes the bindings down
 * again. init attaches the stored counter record, initComms starts the connection and routes its
 * replies to the handlers, and initContent builds the sample manager. Replies arrive as property
 * changes on the runtime device tree, which deviceProperties turns into callbacks. A change of
 * forceDirScan in the counter record takes the same step queue as the counter replies.
 */
#include "device/instances/PavonaDeviceInstance.h"

#include "device/protocol/PavonaComm.h"
#include "foundation/DebugLog.h"

const juce::Identifier PavonaDeviceInstance::DeviceId ("PavonaType");

PavonaDeviceInstance::~PavonaDeviceInstance()
{
    // The connection outlives this part of the instance (it is a base
    // member): nothing it writes from now on may reach these handlers.
    if (directoryCounters.isBound())
        directoryCounters.valueTree.removeListener (this);
    if (deviceProperties.isBound())
        deviceProperties.valueTree.removeListener (&deviceProperties);
    // This callback captures the instance, so it has to go; onConnectedStatus captures nothing and
    // can stay.
    commProperties.onHardwareSerialNumber = nullptr;
}

void PavonaDeviceInstance::init (const juce::ValueTree& persistentRootTree, const juce::ValueTree& runtimeRootTree)
{
    baseInit (DeviceId, persistentRootTree, runtimeRootTree);

    // Lets init run again: listening stops before the record is bound to another tree.
    if (directoryCounters.isBound())
        directoryCounters.valueTree.removeListener (this);
    directoryCounters.wrapOrCreate (persistentDeviceTree);
    directoryCounters.valueTree.addListener (this);
}

void PavonaDeviceInstance::initComms()
{
    // Detached until all handlers below are assigned, so no write in between reaches a partly
    // replaced set through this listener.
    if (deviceProperties.isBound())
        deviceProperties.valueTree.removeListener (&deviceProperties);

    startConnection (std::make_unique<PavonaComm>());

    deviceProperties.wrap (runtimeDeviceTree);
    // Not wrapped in a step: handleFileListData must read the folder's path from the tree before a
    // later listing overwrites it. Only the adding of entries joins the steps.
    deviceProperties.onFileListDirectoryData = [this] (juce::String listing) { handleFileListData (listing); };
    deviceProperties.onFileListDirectoryUnanswered = [this] (juce::String path) { handleFileListUnanswered (path); };
    deviceProperties.onSongDirWriteCounter = [this] (int counter)
    { stepInArrivalOrder ([this, counter] { handleDirCounter (songKind, counter); }); };
    deviceProperties.onPresetDirWriteCounter = [this] (int counter)
    { stepInArrivalOrder ([this, counter] { handleDirCounter (presetKind, counter); }); };
    deviceProperties.onSamplePoolDirWriteCounter = [this] (int counter)
    { stepInArrivalOrder ([this, counter] { handleDirCounter (samplePoolKind, counter); }); };
    // Clears the kind's awaited flag; while one stays set, reportWhenFinished logs no end.
    deviceProperties.onSongDirWriteCounterUnanswered = [this]
    { stepInArrivalOrder ([this] { handleUnansweredDirCounter (songKind); }); };
    deviceProperties.onPresetDirWriteCounterUnanswered = [this]
    { stepInArrivalOrder ([this] { handleUnansweredDirCounter (presetKind); }); };
    deviceProperties.onSamplePoolDirWriteCounterUnanswered = [this]
    { stepInArrivalOrder ([this] { handleUnansweredDirCounter (samplePoolKind); }); };
    if (deviceProperties.isBound())
        deviceProperties.valueTree.addListener (&deviceProperties);

    // Called on the connection's threads; the log takes lines from any thread.
    commProperties.onConnectedStatus = [] (CommProperties::ConnectionStatus status)
    { DebugLog ("PavonaDeviceInstance", "connectedStatus: " + juce::String ((int) status)); };
    commProperties.onHardwareSerialNumber = [this] (const juce::String& serialNumber)
    { handleSerialNumberChange (serialNumber); };
    commProperties.valueTree.addListener (&commProperties);
}

void PavonaDeviceInstance::initContent()
{
    LumoDeviceInstance::initContent();

    // Destroys the old manager before the new one is built on the same pool and tree; assignment
    // alone would let both exist for a moment.
    sampleManager.reset();
    sampleManager = std::make_unique<SampleManager> (contentPool, persistentDeviceTree);
    sampleManager->addDefaultLocations();
}

void PavonaDeviceInstance::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // The synchronisation's own writes of counters and skip flags start nothing.
    if (property != DirectoryCounters::forceDirScanId ||
        ! tree.getParent().hasType (DirectoryCounters::DirectoryCountersId))
        return;

    // Read now because the step runs later; forceRescan ignores the number if that instrument is
    // no longer the connected one.
    const auto serialNumber = tree.getProperty (DirectoryCounters::serialNumberId).toString();
    postStep ([this, serialNumber] { forceRescan (serialNumber); });
}
