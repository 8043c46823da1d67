#include "firmware/FirmwareUpdaterService.h"

#include "firmware/CapsenseUpdaterUtility.h"
#include "firmware/Esp32UpdaterUtility.h"
#include "firmware/FirmwareUpdateFeed.h"
#include "firmware/NxpUpdaterUtility.h"
#include "firmware/UpdateWaits.h"
#include "foundation/DebugLog.h"
#include "foundation/Pathfinder.h"

#include "BinaryData.h"

#include <juce_cryptography/juce_cryptography.h>

#include <sys/stat.h>

namespace
{
const juce::String logTag ("FirmwareUpdaterService");
constexpr int maximumReadBytes = 0x70000000;
constexpr int threadStopTimeoutMs = 30000;
constexpr int attemptsPerUpdater = 3;
constexpr int bootloaderWaitTries = 20;
constexpr int reconnectOffWaitTries = 20;
constexpr int reconnectWaitTries = 60;
constexpr int volumeWaitIntervalMs = 1000;
constexpr int volumeWaitTries = 30;
const juce::String headerApplicationName ("Lumo 2");
const juce::String headerVersion ("1.0.61");

juce::Array<juce::File> directFiles (const juce::File& folder)
{
    return folder.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, false);
}

bool hasExtension (const juce::File& f, const char* extension)
{
    return f.getFileExtension().equalsIgnoreCase (extension);
}

std::unique_ptr<FirmwareUpdaterService>& instance()
{
    static std::unique_ptr<FirmwareUpdaterService> service;
    return service;
}

juce::CriticalSection& instanceLock()
{
    static juce::CriticalSection lock;
    return lock;
}

struct Package
{
    const char* folder;
    const char* resource;
    bool replaceWhenOlder;
    bool onlyInBuildsGivenIt;
};

// The packages by kind: the folder each unpacks into and the zip carried by
// the application. The maker's firmware (kinds 3 and 4) is carried only by
// builds given those images; every build carries the tools.
const Package packages[] = {
    { "nuvrasol_esp32_programmer", "nuvrasol_esp32_programmer.zip", true, false },
    { "dfu-util-mac", "dfu-util-mac.zip", false, false },
    { "capsense", "capsense.zip", false, false },
    { "lumoFw", "lumoFw.zip", false, true },
    { "nxp", "nxp.zip", false, true },
};

/** The compile date and time of this file, as local time. */
juce::Time getBuildTime()
{
    const juce::String date (__DATE__); // "Mmm dd yyyy"
    const juce::String time (__TIME__); // "hh:mm:ss"
    const juce::StringArray months { "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    const auto month = months.indexOf (date.substring (0, 3));
    return juce::Time (date.substring (7).getIntValue(), juce::jmax (0, month), date.substring (4, 6).trim().getIntValue(),
                       time.substring (0, 2).getIntValue(), time.substring (3, 5).getIntValue(),
                       time.substring (6, 8).getIntValue(), 0, true);
}

bool addExecutePermission (const juce::File& file)
{
    struct stat info;
    const auto path = file.getFullPathName().toRawUTF8();
    if (::stat (path, &info) != 0)
        return false;
    return ::chmod (path, (mode_t)((info.st_mode & 07777) | 0111)) == 0;
}
} // namespace

const juce::String FirmwareUpdaterService::alreadyRunningText ("Unable to update - an update is already running");

FirmwareUpdaterService& FirmwareUpdaterService::getInstance (const juce::File& utilitiesFolder,
                                                             const juce::ValueTree&,
                                                             const juce::ValueTree& runtimeDeviceTree)
{
    const juce::ScopedLock sl (instanceLock());
    auto& service = instance();
    if (service == nullptr)
        service = std::make_unique<FirmwareUpdaterService> (utilitiesFolder, runtimeDeviceTree);
    return *service;
}

FirmwareUpdaterService* FirmwareUpdaterService::findInstance()
{
    const juce::ScopedLock sl (instanceLock());
    return instance().get();
}

void FirmwareUpdaterService::deleteInstance()
{
    std::unique_ptr<FirmwareUpdaterService> service;
    {
        const juce::ScopedLock sl (instanceLock());
        service = std::move (instance());
    }
}

FirmwareUpdaterService::FirmwareUpdaterService (const juce::File& folder, const juce::ValueTree& runtimeDeviceTree)
    : juce::Thread ("FW Update Thread"),
      utilitiesFolder (folder),
      deviceProperties (LumoDeviceProperties::LumoDevicePropertiesId)
{
    commProperties.wrap (runtimeDeviceTree);
    deviceProperties.wrap (runtimeDeviceTree);
    properties.wrapOrCreate (runtimeDeviceTree);

    if (commProperties.isBound())
    {
        deviceConnectionStatus = (int)commProperties.getConnectionStatus();
        deviceModel = commProperties.getDeviceModel();
    }

    // The update thread reads copies: the records are read where they are written.
    commProperties.onConnectedStatus = [this] (CommProperties::ConnectionStatus status)
    {
        deviceModel = commProperties.getDeviceModel();
        deviceConnectionStatus = (int)status;
    };
    commProperties.onHardwareSerialNumber = [this] (const juce::String&)
    { deviceModel = commProperties.getDeviceModel(); };
    // The message thread sets the port: never behind the request lock, which
    // the update thread holds while its tools run.
    properties.onSerialPortName = [this] (juce::String name)
    {
        const juce::SpinLock::ScopedLockType sl (portLock);
        if (serialPortName.isEmpty())
            serialPortName = name;
    };
    properties.onFirmwareUploadCancel = [this] { signalThreadShouldExit(); };

    commProperties.valueTree.addListener (&commProperties);
    properties.valueTree.addListener (&properties);
}

FirmwareUpdaterService::~FirmwareUpdaterService()
{
    // The thread uses every member: it ends before any of them goes. Its
    // waits for the instrument end early only here, at shut-down.
    shuttingDown = true;
    stopThread (threadStopTimeoutMs);
    commProperties.valueTree.removeListener (&commProperties);
    properties.valueTree.removeListener (&properties);
    writeLogToFile();
}

void FirmwareUpdaterService::run()
{
    const bool wasRequested = requestPending.exchange (false);

    if (checkForUpdates)
        downloadAvailableUpdates();
    if (threadShouldExit())
        return;

    juce::String version;
    {
        const juce::ScopedReadLock sl (requestLock);
        version = requestedVersion;
    }
    if (version.isNotEmpty())
    {
        log.clear();
        downloadUpdatePackage (version);
    }

    if (hasUpdatePackage() && !threadShouldExit() && !unpackUpdatePackage())
        return;

    bool noFiles = false;
    {
        const juce::ScopedReadLock sl (requestLock);
        noFiles = updateFiles.isEmpty();
    }
    if (threadShouldExit())
        return;
    if (noFiles)
    {
        // A request (online with nothing to install, or files that gave none)
        // must end in a result the user sees, not in silence.
        if (wasRequested && version.isEmpty())
            reportError ("Attempting to update, but no update files provided.");
        return;
    }

    if (!checkDeviceModel())
    {
        writeLogToFile();
        return;
    }

    performAllUpdates();
}

void FirmwareUpdaterService::launchRun (bool isRequest)
{
    if (isThreadRunning())
    {
        DebugLog (logTag, "requestUpdate -- thread already running.");
        return;
    }
    requestPending = isRequest;
    startThread();
}

bool FirmwareUpdaterService::refuseWhileRunning()
{
    // A request during a run is refused before it touches anything: it must
    // not take the running update's files or port away. The status is the
    // running run's own: the one who asked is answered by the caller (the
    // launcher shows why), never by a result of a run that did not happen.
    if (!isThreadRunning())
        return false;
    DebugLog (logTag, "requestUpdate -- thread already running.");
    logMessage ("Firmware Update ERROR:");
    logMessage (alreadyRunningText);
    return true;
}

bool FirmwareUpdaterService::requestUpdate (const juce::String& portName)
{
    if (refuseWhileRunning())
        return false;

    juce::String newest;
    {
        const juce::ScopedLock sl (availableUpdatesLock);
        if (auto* first = availableUpdates.getFirst())
            newest = first->version;
    }
    clearUpdate();
    {
        const juce::ScopedWriteLock sl (requestLock);
        requestedVersion = newest;
    }
    setPort (portName);
    launchRun();
    return true;
}

bool FirmwareUpdaterService::updateFromFiles (const juce::Array<juce::File>& files, const juce::String& portName)
{
    if (refuseWhileRunning())
        return false;

    {
        const juce::ScopedWriteLock sl (requestLock);
        DebugLog (logTag, "updateFromFiles:");
        for (const auto& f : files)
            DebugLog (logTag, "    " + f.getFileName());

        log.clear();
        requestedVersion.clear();
        updateFiles.clear();
        updatePackage.reset();

        const CapsenseUpdaterUtility capsenseUpdater;
        const Esp32UpdaterUtility esp32Updater;
        const NxpUpdaterUtility nxpUpdater;

        for (const auto& f : files)
        {
            if (f.isDirectory())
                updateFiles = directFiles (f);
            else if (f.getFileExtension() == ".zip" && !f.getFileName().containsIgnoreCase ("esp32"))
            {
                auto block = std::make_unique<juce::MemoryBlock>();
                if (!f.loadFileAsData (*block) || (juce::int64)block->getSize() != f.getSize())
                {
                    reportError ("Unable to read update file - " + f.getFullPathName());
                    return false;
                }
                updatePackage = std::move (block);
            }
            else if (capsenseUpdater.isRelevantFirmware (f) || esp32Updater.isRelevantFirmware (f) ||
                     nxpUpdater.isRelevantFirmware (f))
                updateFiles.add (f);
            else
            {
                reportError ("Invalid update file - " + f.getFullPathName());
                return false;
            }
        }

        deleteFilesAfterUse = false;
    }
    setPort (portName);
    launchRun();
    return true;
}

void FirmwareUpdaterService::setPort (const juce::String& name)
{
    const juce::SpinLock::ScopedLockType sl (portLock);
    serialPortName = name;
}

juce::String FirmwareUpdaterService::getPort() const
{
    const juce::SpinLock::ScopedLockType sl (portLock);
    return serialPortName;
}

void FirmwareUpdaterService::clearUpdate()
{
    const juce::ScopedWriteLock sl (requestLock);
    requestedVersion.clear();
    updateFiles.clear();
    updatePackage.reset();
}

bool FirmwareUpdaterService::unpackUpdatePackage()
{
    juce::String version;
    juce::MemoryBlock package;
    {
        const juce::ScopedReadLock sl (requestLock);
        version = requestedVersion;
        package = *updatePackage;
    }

    // Files left by an earlier package must not be installed with this one.
    const auto dropped = getDroppedFolder();
    dropped.deleteRecursively();

    juce::MemoryInputStream input (package, false);
    juce::ZipFile zip (input);
    const auto unpacked = zip.getNumEntries() > 0 && dropped.createDirectory().wasOk() &&
                          zip.uncompressTo (dropped, true).wasOk();
    if (!unpacked)
    {
        reportError ("Downloaded invalid update - " + version);
        const juce::ScopedWriteLock sl (requestLock);
        updatePackage.reset();
        return true;
    }

    const auto files = directFiles (dropped);
    {
        const juce::ScopedWriteLock sl (requestLock);
        updateFiles = files;
        updatePackage.reset();
    }
    logMessage ("Extracted " + juce::String (files.size()) + " files for Firmware update");
    deleteFilesAfterUse = true;

    if (files.isEmpty())
    {
        reportError ("Attempting to update, but no update files provided.");
        return false;
    }
    return true;
}

bool FirmwareUpdaterService::checkDeviceModel()
{
    juce::Array<juce::File> files;
    {
        const juce::ScopedReadLock sl (requestLock);
        files = updateFiles;
    }

    const auto model = deviceModel.load();
    for (const auto& f : files)
    {
        if (hasExtension (f, ".bin"))
        {
            if (model == 2)
                return true;
            break;
        }
        if (hasExtension (f, ".hex"))
        {
            if (model != 2)
                return true;
            break;
        }
    }

    reportError (juce::String ("Attempting to install Lumo $1 firmware onto Lumo $2")
                     .replace ("$1", model == 2 ? "1" : "2")
                     .replace ("$2", model == 2 ? "2" : "1"));
    return false;
}

void FirmwareUpdaterService::waitForStatus (int status, int tries)
{
    for (int i = 0; i < tries && deviceConnectionStatus.load() != status && !shuttingDown; ++i)
        UpdateWaits::sleep (1000);
}

void FirmwareUpdaterService::performAllUpdates()
{
    updateAttempted = true;
    DebugLog (logTag, "Starting Firmware Update at " + FirmwareUpdateLog::formatTime (juce::Time::getCurrentTime()));
    logMessage ("\n\n\n" + juce::String::repeatedString ("*", 73) + "\n" +
                DebugLogging::getSystemInfo (headerApplicationName, headerVersion));

    setStatus (FirmwareUpdateProperties::FirmwareUploadStatusDownloadingUpdaterUtilities);

    juce::OwnedArray<FirmwareUpdaterUtility> runList;
    runList.add (new CapsenseUpdaterUtility());
    runList.add (new Esp32UpdaterUtility());
    runList.add (new NxpUpdaterUtility());

    for (auto* updater : runList)
    {
        if (threadShouldExit())
            return;
        updater->onError = [this] (const juce::String& text) { reportError (text); };
        updater->onLog = [this] (const juce::String& text) { logMessage (text); };
        updater->shouldEndTool = [this] { return shuttingDown.load(); };
        if (updater->requiresUpdaterFile())
        {
            updater->updaterFile = utilitiesFolder.getChildFile (updater->updaterPath);
            if (!updater->updaterFile.existsAsFile())
                logMessage ("the updater file for the " + updater->name + " utility does not exist");
        }
    }

    setStatus (FirmwareUpdateProperties::FirmwareUploadStatusUploading);

    juce::Array<juce::File> files;
    juce::String port;
    {
        const juce::ScopedReadLock sl (requestLock);
        files = updateFiles;
    }
    port = getPort();

    if (deviceConnectionStatus.load() != CommProperties::Connected && port.isEmpty())
    {
        reportError ("Unable to update - Lumo not connected");
        return;
    }

    // Main images first: the other chips are updated once it runs.
    std::stable_sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
                      { return hasExtension (a, ".bin") && !hasExtension (b, ".bin"); });

    postFlag (FirmwareUpdateProperties::FirmwareUpdateStartedId, true);

    bool failed = false;
    for (const auto& file : files)
    {
        if (failed)
            break;

        for (auto* updater : runList)
        {
            if (!performUpdate (*updater, file))
            {
                logMessage ("ERROR: " + updater->name + " firmware update failed.");
                failed = true;
            }

            if (updater->isRelevantFirmware (file) && updater->isDfuRequired())
            {
                logMessage ("Waiting for Lumo to restart");
                waitForStatus (CommProperties::Connected, reconnectWaitTries);
                if (deviceConnectionStatus.load() != CommProperties::Connected)
                {
                    reportError ("Unable to reconnect Lumo");
                    failed = true;
                }
            }
        }

        if (deleteFilesAfterUse)
            file.deleteFile();
    }

    if (!failed)
        setStatus (FirmwareUpdateProperties::FirmwareUploadStatusSuccess);

    postFlag (FirmwareUpdateProperties::FirmwareUploadRunningId, false);
    postFlag (FirmwareUpdateProperties::FirmwareUpdateStartedId, false);
    writeLogToFile();
}

bool FirmwareUpdaterService::performUpdate (FirmwareUpdaterUtility& updater, const juce::File& file)
{
    if (!updater.isRelevantFirmware (file))
        return true;

    logMessage ("Updater: " + updater.name);

    if (updater.isDfuRequired())
    {
        if (deviceConnectionStatus.load() != CommProperties::DfuMode)
            UpdateWaits::sleep (1000);

        if (deviceConnectionStatus.load() == CommProperties::DfuMode)
            logMessage ("Lumo already in DFU Mode");
        else
        {
            logMessage ("Putting Lumo 2 in bootloader Mode");
            poster.post ([this] { deviceProperties.toggleValue (LumoDeviceProperties::DfuModePropertyId, false); });
            waitForStatus (CommProperties::DfuMode, bootloaderWaitTries);

            if (auto* nxpUpdater = dynamic_cast<NxpUpdaterUtility*> (&updater))
            {
                if (nxpUpdater->findDeviceRoot (volumeWaitIntervalMs, volumeWaitTries, [this] { return shuttingDown.load(); }) ==
                    juce::File())
                {
                    // Reported like every other failure, so the run ends in a result.
                    reportError ("NXP update volume not found");
                    return false;
                }
            }
        }
    }
    else if (deviceConnectionStatus.load() == CommProperties::Connected)
    {
        logMessage ("Shutting down automatic reconnect");
        postFlag (FirmwareUpdateProperties::FirmwareUploadRunningId, true, true);
        waitForStatus (CommProperties::NotConnected, reconnectOffWaitTries);
    }

    const auto port = getPort();
    const juce::ScopedReadLock sl (requestLock);
    for (int attempt = 0; attempt < attemptsPerUpdater; ++attempt)
        if (updater.performUpdate (port, file, this))
            return true;

    reportError ("Error Installing update - " + updater.name);
    return false;
}

// Feed and packages ----------------------------------------------------------

void FirmwareUpdaterService::setFeedUrl (const juce::URL& url)
{
    const juce::ScopedLock sl (feedUrlLock);
    feedUrl = url;
}

juce::URL FirmwareUpdaterService::getFeedUrl() const
{
    const juce::ScopedLock sl (feedUrlLock);
    return feedUrl;
}

std::unique_ptr<juce::InputStream> FirmwareUpdaterService::openStream (const juce::URL& url)
{
    if (!FirmwareUpdateFeed::isPermittedAddress (url))
        return nullptr;

    // An error page is neither a feed nor a package; and a redirect is not
    // followed, since it could lead to an address the check above refuses
    // (plain http among them).
    int statusCode = 0;
    auto stream = url.createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                                             .withStatusCode (&statusCode)
                                             .withNumRedirectsToFollow (0)
                                             .withConnectionTimeoutMs (connectionTimeoutMs));
    if (stream != nullptr && statusCode != 200)
        stream.reset();
    return stream;
}

void FirmwareUpdaterService::setStatus (const juce::String& status)
{
    properties.setFirmwareUploadStatus (status, false);
    logMessage (status);
}

void FirmwareUpdaterService::postFlag (const juce::Identifier& id, bool value, bool announceUnchanged)
{
    poster.post (
        [this, id, value, announceUnchanged]
        {
            if (announceUnchanged)
            {
                const ValueTreeWrapper::ScopedAnnounceUnchanged announce (properties);
                properties.setValue (value, id, false);
            }
            else
                properties.setValue (value, id, false);
        });
}

void FirmwareUpdaterService::downloadAvailableUpdates()
{
    const auto url = getFeedUrl();
    setStatus (FirmwareUpdateProperties::FirmwareUploadStatusDownloadingInfo);
    logMessage ("Checking for update at " + url.toString (true));

    bool parsed = false;
    auto stream = openStream (url);

    if (stream != nullptr)
    {
        logMessage ("Reading update info from server...");
        juce::MemoryBlock bytes;
        stream->readIntoMemoryBlock (bytes, maximumFeedBytes + 1);

        juce::OwnedArray<AvailableUpdate> entries;
        parsed = bytes.getSize() <= (size_t) maximumFeedBytes
                 && FirmwareUpdateFeed::parse (bytes.getData(), bytes.getSize(), entries);
        if (!parsed)
            reportError ("Unable to download FW Update appcast file");
        else
        {
            int count = 0;
            {
                const juce::ScopedLock sl (availableUpdatesLock);
                availableUpdates.swapWith (entries);
                count = availableUpdates.size();
            }
            logMessage ("There are " + juce::String (count) + " updates available.");
        }
    }

    postFlag (FirmwareUpdateProperties::FirmwareUpdateInfoDownloadedId, parsed);
}

bool FirmwareUpdaterService::isUpdateAvailable (const juce::String& currentVersion) const
{
    juce::String latest;
    {
        const juce::ScopedLock sl (availableUpdatesLock);
        if (auto* first = availableUpdates.getFirst())
            latest = first->version;
    }
    return FirmwareUpdateFeed::isNewer (latest, currentVersion);
}

juce::StringArray FirmwareUpdaterService::getAvailableVersions() const
{
    const juce::ScopedLock sl (availableUpdatesLock);
    juce::StringArray versions;
    for (auto* entry : availableUpdates)
        versions.add (entry->version);
    return versions;
}

bool FirmwareUpdaterService::hasUpdatePackage() const
{
    const juce::ScopedReadLock sl (requestLock);
    return updatePackage != nullptr;
}

bool FirmwareUpdaterService::downloadUpdatePackage (const juce::String& version)
{
    AvailableUpdate entry;
    bool found = false;
    {
        const juce::ScopedLock sl (availableUpdatesLock);
        for (auto* candidate : availableUpdates)
            if (candidate->version == version)
            {
                entry.version = candidate->version;
                entry.url = candidate->url;
                entry.length = candidate->length;
                entry.sha256 = candidate->sha256;
                found = true;
                break;
            }
    }

    const auto discard = [this]
    {
        const juce::ScopedWriteLock sl (requestLock);
        updatePackage.reset();
    };

    if (!found)
    {
        reportError ("Unable to find requested update - " + version);
        discard();
        return false;
    }

    setStatus (FirmwareUpdateProperties::FirmwareUploadStatusDownloadingUpdate);
    const auto unableToDownload = "Unable to download requested update - " + version;
    const auto invalid = "Downloaded invalid update - " + version;

    // The size comes from the remote feed: it must be a size this machine
    // can hold, and a package it cannot check is never taken.
    if (entry.length <= 0 || entry.length > FirmwareUpdateFeed::getMaximumPackageBytes() ||
        !FirmwareUpdateFeed::isPermittedAddress (entry.url))
    {
        reportError (unableToDownload);
        discard();
        return false;
    }
    if (!FirmwareUpdateFeed::isDigestText (entry.sha256))
    {
        reportError (invalid);
        discard();
        return false;
    }

    std::unique_ptr<juce::MemoryBlock> block;
    try
    {
        block = std::make_unique<juce::MemoryBlock> ((size_t)entry.length, false);
    }
    catch (const std::bad_alloc&)
    {
        reportError (unableToDownload);
        discard();
        return false;
    }

    if (threadShouldExit())
    {
        discard();
        return false;
    }

    auto stream = openStream (entry.url);
    if (stream == nullptr)
    {
        reportError (unableToDownload);
        discard();
        return false;
    }

    auto* dest = static_cast<char*> (block->getData());
    const auto size = (juce::int64)block->getSize();
    juce::int64 done = 0;
    while (done < size && !threadShouldExit())
    {
        const auto ask = (int)juce::jmin<juce::int64> (size - done, maximumReadBytes);
        const auto n = stream->read (dest + done, ask);
        if (n <= 0)
            break;
        done += n;
    }
    stream.reset();

    if (done != size)
    {
        reportError (unableToDownload);
        discard();
        return false;
    }

    const auto digest = juce::SHA256 (block->getData(), block->getSize()).toHexString();
    if (!digest.equalsIgnoreCase (entry.sha256))
    {
        reportError (invalid);
        discard();
        return false;
    }

    {
        const juce::ScopedWriteLock sl (requestLock);
        updatePackage = std::move (block);
    }
    setStatus (FirmwareUpdateProperties::FirmwareUploadStatusExtractingUpdate);
    return true;
}

// Log ------------------------------------------------------------------------

juce::File FirmwareUpdaterService::getLogFile()
{
    return Pathfinder::getCommonLumoPath().getChildFile ("LumoFWUpdateLog.txt");
}

void FirmwareUpdaterService::logMessage (const juce::String& text)
{
    log.add (text);
    poster.post ([this] { properties.toggleValue (FirmwareUpdateProperties::FirmwareUploadLogId, false); });
}

void FirmwareUpdaterService::reportError (const juce::String& text)
{
    logMessage ("Firmware Update ERROR:");
    logMessage (text);
    properties.setFirmwareUploadStatus (FirmwareUpdateProperties::FirmwareUploadStatusFailed, false);
    logMessage (FirmwareUpdateProperties::FirmwareUploadStatusFailed);
}

void FirmwareUpdaterService::writeLogToFile()
{
    if (updateAttempted)
    {
        logMessage ("Firmware update attempt complete.");
        DebugLog (logTag, "Firmware Update complete at " + FirmwareUpdateLog::formatTime (juce::Time::getCurrentTime()));
        updateAttempted = false;
    }

    if (!log.appendTo (getLogFile()))
        DebugLog (logTag, "Firmware Update unable to write log file.");
}

// Tools ----------------------------------------------------------------------

juce::String FirmwareUpdaterService::getUtilityFolderName (int kind)
{
    if (kind < 0 || kind >= (int)std::size (packages))
        return {};
    return packages[kind].folder;
}

bool FirmwareUpdaterService::isUtilityLeftOutOfThisBuild (int kind)
{
    if (kind < 0 || kind >= (int)std::size (packages) || !packages[kind].onlyInBuildsGivenIt)
        return false;
    int size = 0;
    return BinaryData::getNamedResource (packages[kind].resource, size) == nullptr;
}

juce::Result FirmwareUpdaterService::extractFwUpdateUtility (int kind)
{
    if (kind < 0 || kind >= (int)std::size (packages))
        return juce::Result::fail ("unknown utility requested");

    const auto& package = packages[kind];
    int size = 0;
    const auto* data = BinaryData::getNamedResource (package.resource, size);
    return extractZippedData (data, data != nullptr ? (size_t)size : 0, utilitiesFolder.getChildFile (package.folder),
                              package.replaceWhenOlder);
}

juce::Result FirmwareUpdaterService::extractZippedData (const void* zipData, size_t size, const juce::File& folder,
                                                        bool replaceExisting)
{
    if (zipData == nullptr || size == 0)
        return juce::Result::fail ("Unable to find utility");

    juce::MemoryInputStream input (zipData, size, false);
    juce::ZipFile zip (input);
    if (zip.getNumEntries() == 0)
        return juce::Result::fail ("Zipped FW utility file is empty");

    if (replaceExisting && (!folder.exists() || folder.getLastModificationTime() < getBuildTime()))
        folder.deleteRecursively();

    if (!folder.isDirectory() && !folder.createDirectory().wasOk())
        return juce::Result::fail ("Could not create " + folder.getFullPathName());

    if (zip.uncompressTo (folder, replaceExisting).failed())
        return juce::Result::fail ("Could not extract zipped FW utility to " + folder.getFullPathName());

    for (const auto& file : folder.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, false))
        if (file.getFileExtension().isEmpty() && !addExecutePermission (file))
            return juce::Result::fail ("Unable to make utility executable - " + file.getFullPathName());

    return juce::Result::ok();
}
