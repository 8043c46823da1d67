#include "firmware/FirmwareUpdaterService.h"

#include "firmware/FirmwareUpdateFeed.h"
#include "foundation/DebugLog.h"
#include "foundation/Pathfinder.h"

#include "BinaryData.h"

#include <juce_cryptography/juce_cryptography.h>

#include <sys/stat.h>

namespace
{
const juce::String logTag ("FirmwareUpdaterService");
constexpr int maximumReadBytes = 0x70000000;
constexpr int threadStopTimeoutMs = 10000;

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
};

// The packages by kind: the folder each unpacks into and the zip carried by
// the application. The maker's firmware (kinds 3 and 4) is carried only by
// builds given those images.
const Package packages[] = {
    { "nuvrasol_esp32_programmer", "nuvrasol_esp32_programmer.zip", true },
    { "dfu-util-mac", "dfu-util-mac.zip", false },
    { "capsense", "capsense.zip", false },
    { "lumoFw", "lumoFw.zip", false },
    { "nxp", "nxp.zip", false },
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
        deviceConnectionStatus = (int)commProperties.getConnectionStatus();

    commProperties.onConnectedStatus = [this] (CommProperties::ConnectionStatus status)
    { deviceConnectionStatus = (int)status; };
    properties.onSerialPortName = [this] (juce::String name)
    {
        const juce::ScopedWriteLock sl (requestLock);
        if (serialPortName.isEmpty())
            serialPortName = name;
    };
    properties.onFirmwareUploadCancel = [this] { signalThreadShouldExit(); };

    commProperties.valueTree.addListener (&commProperties);
    properties.valueTree.addListener (&properties);
}

FirmwareUpdaterService::~FirmwareUpdaterService()
{
    // The thread uses every member: it ends before any of them goes.
    stopThread (threadStopTimeoutMs);
    commProperties.valueTree.removeListener (&commProperties);
    properties.valueTree.removeListener (&properties);
    writeLogToFile();
}

void FirmwareUpdaterService::run() {}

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

    // An error page is neither a feed nor a package.
    int statusCode = 0;
    auto stream = url.createInputStream (
        juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress).withStatusCode (&statusCode));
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
        stream->readIntoMemoryBlock (bytes);

        juce::OwnedArray<AvailableUpdate> entries;
        parsed = FirmwareUpdateFeed::parse (bytes.getData(), bytes.getSize(), entries);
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
    while (done < size)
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
