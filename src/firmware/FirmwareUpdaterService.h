#pragma once

#include "device/link/CommProperties.h"
#include "device/state/LumoDeviceProperties.h"
#include "firmware/AvailableUpdate.h"
#include "firmware/FirmwareUpdateLog.h"
#include "firmware/FirmwareUpdateProperties.h"
#include "foundation/MessageThreadPoster.h"

#include <atomic>
#include <memory>

class FirmwareUpdaterUtility;

/** The process-wide worker that installs firmware on the instrument, on the
    thread "FW Update Thread": it reads the update feed, downloads and
    verifies a package, runs the updater tools over the update files and
    reports every step through the firmware-update record and its own log.
    It also unpacks the tool packages the application carries. */
class FirmwareUpdaterService : public juce::Thread
{
public:
    /** The tool and firmware packages carried by the application. */
    enum FwUtility
    {
        esp32Programmer = 0,
        dfuUtil = 1,
        capsense = 2,
        deviceFirmware = 3,
        nxp = 4
    };

    /** The first call builds the service; later calls return it and ignore
        their arguments. */
    static FirmwareUpdaterService& getInstance (const juce::File& utilitiesFolder,
                                                const juce::ValueTree& persistentDeviceTree,
                                                const juce::ValueTree& runtimeDeviceTree);

    /** Stops the thread, writes the pending log lines and destroys the service. */
    static void deleteInstance();

    /** A service of its own (getInstance makes the process-wide one). */
    FirmwareUpdaterService (const juce::File& utilitiesFolder, const juce::ValueTree& runtimeDeviceTree);
    ~FirmwareUpdaterService() override;

    void run() override;

    // Feed and packages ------------------------------------------------------
    void setFeedUrl (const juce::URL& url);
    juce::URL getFeedUrl() const;
    void setCheckForUpdates (bool check) { checkForUpdates = check; }

    /** Reads the feed and rebuilds availableUpdates, newest first. */
    void downloadAvailableUpdates();

    /** Whether the feed's newest version is newer than currentVersion. */
    bool isUpdateAvailable (const juce::String& currentVersion) const;

    /** The versions of availableUpdates, in list order. */
    juce::StringArray getAvailableVersions() const;

    /** Downloads the package of the entry whose version is version and keeps
        it in updatePackage when its length and SHA-256 match the feed;
        reports and discards it otherwise. True when a package is kept. */
    bool downloadUpdatePackage (const juce::String& version);

    /** Whether a verified package is held. */
    bool hasUpdatePackage() const;

    // Log --------------------------------------------------------------------
    void logMessage (const juce::String& text);
    void reportError (const juce::String& text);
    void writeLogToFile();
    juce::StringArray getLogLines() const { return log.getLines(); }

    /** The update log file in the user's device folder. */
    static juce::File getLogFile();

    // Tools ------------------------------------------------------------------
    juce::Result extractFwUpdateUtility (int kind);
    static juce::Result extractZippedData (const void* zipData, size_t size, const juce::File& folder,
                                           bool replaceExisting);

    /** The folder of a package kind, or an empty text for an unknown kind. */
    static juce::String getUtilityFolderName (int kind);

    const juce::File utilitiesFolder;

private:
    /** A GET of a permitted address that answered 200, or nullptr. */
    static std::unique_ptr<juce::InputStream> openStream (const juce::URL& url);

    /** Sets the status (posted to the message thread) and logs it. */
    void setStatus (const juce::String& status);

    /** A write of the firmware-update record, made on the message thread. */
    void postFlag (const juce::Identifier& id, bool value, bool announceUnchanged = false);

    juce::URL feedUrl;
    mutable juce::CriticalSection feedUrlLock;
    std::atomic<bool> checkForUpdates { true };

    juce::ReadWriteLock requestLock;
    juce::String requestedVersion;
    juce::String serialPortName;

    juce::OwnedArray<AvailableUpdate> availableUpdates;
    mutable juce::CriticalSection availableUpdatesLock;

    juce::Array<juce::File> updateFiles;

    CommProperties commProperties;
    LumoDeviceProperties deviceProperties;
    FirmwareUpdateProperties properties;

    FirmwareUpdateLog log;
    std::unique_ptr<juce::MemoryBlock> updatePackage;
    std::atomic<bool> deleteFilesAfterUse { false };
    bool updateAttempted = false;
    std::atomic<int> deviceConnectionStatus { CommProperties::NotConnected };

    // Last: destroyed first, so no posted write outlives the records.
    MessageThreadPoster poster;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FirmwareUpdaterService)
};
