/*
 * Runs the model side of an instrument: its connection, its firmware updates and its content. init
 * comes first, because it sets up the two device trees that the later steps bind their records to.
 * Making the connection also creates the record through which start and stop switch it, so
 * initComms must precede both. Content is loaded in order of need: shipped files are unpacked
 * before the folder managers look for them, and the edit buffer comes last.
 */
#include "device/instances/LumoDeviceInstance.h"

#include "BinaryData.h"
#include "content/library/FactoryContentBundle.h"
#include "content/library/PresetEntry.h"
#include "device/protocol/LumoComm.h"
#include "firmware/FirmwareUpdateFeed.h"
#include "firmware/FirmwareUpdaterService.h"
#include "foundation/DebugLog.h"
#include "foundation/PartialFiles.h"
#include "foundation/Pathfinder.h"

#ifndef LUMO2_FIRMWARE_UPDATE_HOST
    #define LUMO2_FIRMWARE_UPDATE_HOST ""
#endif

namespace
{
const juce::String logTag ("LumoDeviceInstance");
} // namespace

const juce::Identifier LumoDeviceInstance::DeviceId ("LumoType");

// The bundle is only a pointer and a size. Bytes put in its place must stay alive until
// initContent has unpacked them.
LumoDeviceInstance::LumoDeviceInstance()
    : factoryContent { FactoryContentBundle::getData(), FactoryContentBundle::getSize() }
{
}

LumoDeviceInstance::~LumoDeviceInstance()
{
    // The service's thread reads the device trees and posts to the message
    // thread: it stops before anything of this instance goes.
    if (ownsFirmwareUpdater)
        FirmwareUpdaterService::deleteInstance();

    // The record stops listening before the members are destroyed, so no change made during
    // teardown is reported to it.
    if (commProperties.isBound())
        commProperties.valueTree.removeListener (&commProperties);
}

void LumoDeviceInstance::init (const juce::ValueTree& persistentRootTree, const juce::ValueTree& runtimeRootTree)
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

    // An earlier connection is destroyed before the new one is initialised, so the two never run
    // on the device trees together.
    comm.reset();
    comm = std::move (connection);
    comm->init (persistentDeviceTree, runtimeDeviceTree);

    // The connection object has created the record; bind to it only.
    commProperties.wrap (runtimeDeviceTree);
}

juce::String LumoDeviceInstance::getFirmwareUpdateHost()
{
    return LUMO2_FIRMWARE_UPDATE_HOST;
}

FirmwareUpdaterService& LumoDeviceInstance::getFirmwareUpdater()
{
    // Ownership is settled before getInstance, because afterwards a service exists either way and
    // its maker can no longer be told. A later call finds the service and leaves the flag as it
    // was.
    if (FirmwareUpdaterService::findInstance() == nullptr)
        ownsFirmwareUpdater = true;
    return FirmwareUpdaterService::getInstance (Pathfinder::getFirmwareUpdateUtilitiesPath(), persistentDeviceTree,
                                                runtimeDeviceTree);
}

void LumoDeviceInstance::initFwUpdater()
{
    auto& service = getFirmwareUpdater();
    // The address and the check setting are in place before the check starts, so its first run
    // already has them.
    service.setFeedUrl (juce::URL (FirmwareUpdateFeed::makeFeedUrl (getFirmwareUpdateHost())));
    service.setCheckForUpdates (true);
    // Logs "requestUpdate -- thread already running." instead when a run is going on.
    service.startFeedCheck();
}

void LumoDeviceInstance::start()
{
    // Only the record is written here; the connection object listens on the same node and reacts
    // to the change.
    commProperties.setValue (true, CommProperties::EnabledPropertyId, false);
}

void LumoDeviceInstance::stop()
{
    commProperties.setValue (false, CommProperties::EnabledPropertyId, false);
}

bool LumoDeviceInstance::isConnectionEnabled() const
{
    // A missing property reads as false, so a connection counts as off until the record says
    // otherwise.
    return (bool) commProperties.valueTree.getProperty (CommProperties::EnabledPropertyId, false);
}

void LumoDeviceInstance::importBuiltInTunings()
{
    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (BinaryData::TuningLibrary_xml),
                                              (int) BinaryData::TuningLibrary_xmlSize);
    const auto xml = juce::parseXML (text);
    // Text that does not parse leaves the tuning library as it is, and no error is logged.
    if (xml == nullptr)
        return;

    TuningLibrary builtIn;
    builtIn.wrap (juce::ValueTree::fromXml (*xml));
    if (builtIn.valueTree.isValid())
        tuningLibrary.import (builtIn.valueTree);
}

juce::Result LumoDeviceInstance::unpackFactoryContent (const juce::File& folder) const
{
    // Read where the program holds it: the stream neither copies the bytes
    // nor outlives the archive, which owns it.
    juce::ZipFile bundle (new juce::MemoryInputStream (factoryContent.data, factoryContent.size, false), true);
    // ZipFile reports no error for unreadable data and simply lists no entries, so an archive
    // without entries counts as invalid.
    if (bundle.getNumEntries() == 0)
        return juce::Result::fail ("Content bundle is invalid");
    return bundle.uncompressTo (folder, true);
}

void LumoDeviceInstance::extractUpdaterTools()
{
    auto& service = getFirmwareUpdater();
    // The loop steps through the enum values, so it covers just the kinds numbered from
    // esp32Programmer to nxp. A kind added outside that range would not be unpacked.
    for (int kind = FirmwareUpdaterService::esp32Programmer; kind <= FirmwareUpdaterService::nxp; ++kind)
    {
        if (FirmwareUpdaterService::isUtilityLeftOutOfThisBuild (kind))
        {
            DebugLog (logTag, "No " + FirmwareUpdaterService::getUtilityFolderName (kind) + " package in this build");
            continue;
        }
        const auto extracted = service.extractFwUpdateUtility (kind);
        // A failed tool is logged and the loop goes on, so one bad package does not hold back the
        // others.
        if (extracted.failed())
            DebugLog (logTag, "ERROR: " + extracted.getErrorMessage());
    }
}

void LumoDeviceInstance::removeTemporaryLeftovers()
{
    // Only files directly in the folder are looked at, not those in subfolders.
    for (const auto& file : Pathfinder::getTempContentFolder().findChildFiles (juce::File::findFiles, false))
    {
        const auto name = file.getFileName();
        // Matches finished and interrupted reads: a name passes if it ends with the preset
        // extension, or if it contains that extension and ends with ".part". Some other ".part"
        // file does not pass.
        const bool read = name.endsWith (PresetEntry::fileExtension) ||
                          (name.endsWith (".part") && name.contains (PresetEntry::fileExtension));
        // removeIfStale is asked first for every file, whatever its name. Only when it returns
        // false do the other tests count, and the deletion below then needs both a matching name
        // and a file older than this run.
        if (PartialFiles::removeIfStale (file) || ! read || ! PartialFiles::predatesThisRun (file))
            continue;
        if (file.deleteFile())
            DebugLog (logTag, "removed " + file.getFullPathName() + ", read by an earlier run");
    }
}

void LumoDeviceInstance::initContent()
{
    // The library needs its node before the import, which appends the built-in lists to it.
    tuningLibrary.wrapOrCreate (runtimeDeviceTree);
    importBuiltInTunings();

    // Every start puts the factory files back as they were shipped; files the
    // user added beside them stay.
    const Pathfinder common (Pathfinder::commonDocuments, "Common");
    // A failed unpack is only logged; the steps below still run with whatever files the folder
    // holds.
    const auto unpacked = unpackFactoryContent (common.getFolder());
    if (unpacked.failed())
        DebugLog (logTag, "ERROR: " + unpacked.getErrorMessage());

    extractUpdaterTools();

    presetLibrary.wrapOrCreate (runtimeDeviceTree);
    songLocations.wrapOrCreate (persistentDeviceTree);
    presetLocations.wrapOrCreate (persistentDeviceTree);
    sampleLocations.wrapOrCreate (persistentDeviceTree);

    // The old manager is destroyed before its successor is built. Assigning directly would
    // construct the new one while the old one still existed, both using the same pool and trees.
    songManager.reset();
    songManager = std::make_unique<SongManager> (contentPool, persistentDeviceTree, runtimeDeviceTree);
    presetManager.reset();
    presetManager = std::make_unique<PresetManager> (contentPool, persistentDeviceTree, runtimeDeviceTree);

    // The factory files are on disk before the first scans look.
    const Pathfinder user (Pathfinder::userDocuments, "Common");
    songManager->addLocation (common.getSongPath (false));
    presetManager->addLocation (common.getTopLevelPresetPath (false));
    songManager->addLocation (user.getSongPath (true));
    presetManager->addLocation (user.getTopLevelPresetPath (true));

    // The library folders lose their leftovers with their first scans; the
    // temporary folders are scanned by nothing.
    removeTemporaryLeftovers();

    editBufferManager.init (persistentDeviceTree, runtimeDeviceTree);
}
