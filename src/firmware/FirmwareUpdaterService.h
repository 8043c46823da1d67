#pragma once

#include "device/link/CommProperties.h"
#include "device/state/LumoDeviceProperties.h"
#include "firmware/FirmwareFeedReader.h"
#include "firmware/FirmwareUpdateLog.h"
#include "firmware/FirmwareUpdateProperties.h"
#include "foundation/MessageThreadPoster.h"

#include <atomic>
#include <memory>

class FirmwareUpdaterUtility;

/** The process-wide worker that installs firmware on the instrument, on the
    thread "FW Update Thread". It takes the requests and runs them, one at a
    time, through the rooms that do each job: the feed (FirmwareFeedReader),
    the download and verification of a package (FirmwarePackageDownload),
    the install stage (FirmwareInstaller) and the tool packages the
    application carries (FirmwareToolPackages); it reports every step
    through the firmware-update record and its own log, whose writes all
    reach the message thread through a MessageThreadPoster, in order. */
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

    /** The process-wide service, or nullptr before the device instance built it. */
    static FirmwareUpdaterService* findInstance();

    /** Stops the thread, writes the pending log lines and destroys the service. */
    static void deleteInstance();

    /** A service of its own (getInstance makes the process-wide one). */
    FirmwareUpdaterService (const juce::File& utilitiesFolder, const juce::ValueTree& runtimeDeviceTree);
    ~FirmwareUpdaterService() override;

    void run() override;

    // Requests (message thread) ----------------------------------------------
    /** Why a request made while a run is going on was refused. */
    static const juce::String alreadyRunningText;

    /** Online request: installs the feed's newest version. False while a
        run is going on: the request is refused and the refusal reported. */
    bool requestUpdate (const juce::String& serialPortName);

    /** File request: folders give their direct files, a package zip is
        unpacked, other files must suit an updater. False (reported) when a
        file cannot be used, or while a run is going on (refused and
        reported); the thread is not started then. */
    bool updateFromFiles (const juce::Array<juce::File>& files, const juce::String& serialPortName);

    /** Forgets the requested version, the files and the package. */
    void clearUpdate();

    /** The start-up run: reads the feed and ends (logs instead when a run is going on). */
    void startFeedCheck() { launchRun (false); }

    /** Starts a run unless one is running (then logs and starts nothing). */
    void launchRun (bool isRequest = true);

    /** The install stage of a run (FirmwareInstaller), with its log around it. */
    void performAllUpdates();

    /** The folder package zips are unpacked into. */
    juce::File getDroppedFolder() const { return utilitiesFolder.getChildFile ("dropped"); }

    /** The bounds of what a package may unpack to. No image the instrument
        takes is larger than the largest flash among its chips (16 MiB, the
        radio's); a package holds one image per chip and a few small files. */
    static constexpr juce::int64 maximumUnpackedFileBytes = 16 * 1024 * 1024;
    static constexpr juce::int64 maximumUnpackedBytes = 4 * maximumUnpackedFileBytes;
    static constexpr int maximumPackageEntries = 64;

    // Feed and packages ------------------------------------------------------
    /** The largest feed read; a longer one is not a feed of ours. */
    static constexpr int maximumFeedBytes = FirmwareFeedReader::maximumFeedBytes;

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

    /** True for a package this build goes without by design: the maker's
        firmware, when the build was not given it. A tool package is never
        left out; one that is missing is a fault of the build. */
    static bool isUtilityLeftOutOfThisBuild (int kind);

    const juce::File utilitiesFolder;

private:
    /** Answers true while a run is going on, and logs the refused request;
        the status stays the running run's own. */
    bool refuseWhileRunning();

    /** Unpacks updatePackage into "dropped"; false when the run ends. */
    bool unpackUpdatePackage();

    /** Whether the update files suit the connected model; reports when not. */
    bool checkDeviceModel();

    /** Whether every zip among the update files, picked or unpacked, may go
        to the ESP32 programmer: a plain file, read within the bound of a
        package, that passes the checks of a package (no link, no path twice,
        within the bounds of what it unpacks to). Reports the first that
        may not. */
    bool checkProgrammerPackages();

    /** Sets the status (posted to the message thread) and logs it. */
    void setStatus (const juce::String& status);

    /** A write of the firmware-update record, made on the message thread. */
    void postFlag (const juce::Identifier& id, bool value, bool announceUnchanged = false);

    FirmwareFeedReader feed;
    std::atomic<bool> checkForUpdates { true };

    juce::ReadWriteLock requestLock;
    juce::String requestedVersion;
    // Swapped whole under a lock of its own, held only for the exchange.
    mutable juce::SpinLock portLock;
    juce::String serialPortName;
    void setPort (const juce::String& name);
    juce::String getPort() const;

    juce::Array<juce::File> updateFiles;

    CommProperties commProperties;
    LumoDeviceProperties deviceProperties;
    FirmwareUpdateProperties properties;

    FirmwareUpdateLog log;
    std::unique_ptr<juce::MemoryBlock> updatePackage;
    std::atomic<bool> deleteFilesAfterUse { false };
    bool updateAttempted = false;
    std::atomic<int> deviceConnectionStatus { CommProperties::NotConnected };
    std::atomic<int> deviceModel { 0 };
    std::atomic<bool> requestPending { false };
    std::atomic<bool> shuttingDown { false };

    // Last: destroyed first, so no posted write outlives the records.
    MessageThreadPoster poster;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FirmwareUpdaterService)
};
