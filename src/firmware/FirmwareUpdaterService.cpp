/*
 * Runs firmware updates on a background thread: it reads the feed, downloads or takes in a
 * package, unpacks it, checks the files against the connected instrument and hands them to an
 * installer. A caller leaves its request in requestedVersion, updateFiles and updatePackage under
 * requestLock, sets the port and then starts the thread, where run() takes the request through its
 * stages. A request made during a run is refused, so the stages work on one request at a time.
 * Status, flags and log notices go back as posted property writes, and the gathered log lines are
 * appended to a file when an attempt ends.
 */
#include "firmware/FirmwareUpdaterService.h"

#include "firmware/CapsenseUpdaterUtility.h"
#include "firmware/Esp32UpdaterUtility.h"
#include "firmware/FirmwareInstaller.h"
#include "firmware/FirmwarePackageDownload.h"
#include "firmware/FirmwareToolPackages.h"
#include "firmware/FirmwareUpdateFeed.h"
#include "firmware/NxpUpdaterUtility.h"
#include "firmware/UpdateWaits.h"
#include "foundation/DebugLog.h"
#include "foundation/Pathfinder.h"
#include "platform/PlainFile.h"

#include <set>

namespace
{
const juce::String logTag ("FirmwareUpdaterService");
// JUCE ends a thread by force once this time has passed, so it must leave a running step room to
// notice the exit signal.
constexpr int threadStopTimeoutMs = 30000;
const juce::String headerApplicationName ("Lumo 2");
const juce::String headerVersion ("1.0.61");

juce::Array<juce::File> directFiles (const juce::File& folder)
{
    // The search is not recursive: files in subfolders are not found, and hidden ones are skipped.
    return folder.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, false);
}

/** The plain files directly in a folder; false when anything else a listing
    of files would take is there (a link, a device, a pipe). */
bool listPlainFiles (const juce::File& folder, juce::Array<juce::File>& files)
{
    files = directFiles (folder);
    for (const auto& f : files)
        if (! PlainFile::isPlain (f))
        {
            // The list is emptied so that a failed call leaves no partial list behind.
            files.clear();
            return false;
        }
    return true;
}

bool hasExtension (const juce::File& f, const char* extension)
{
    return f.getFileExtension().equalsIgnoreCase (extension);
}

// The holder and its lock are function-local statics, built at first use, so they do not depend on
// the order in which other statics are set up.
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

} // namespace

const juce::String FirmwareUpdaterService::alreadyRunningText ("Unable to update - an update is already running");

// The folder and the tree count only on the call that creates the service; later calls get the
// existing one whatever they pass. The reference holds until deleteInstance().
FirmwareUpdaterService& FirmwareUpdaterService::getInstance (const juce::File& utilitiesFolder, const juce::ValueTree&,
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
    // The service is moved out under the lock but destroyed after its release, when this variable
    // goes out of scope. Its destructor may wait up to 30 s for the thread, and findInstance()
    // would be held up all that time.
    std::unique_ptr<FirmwareUpdaterService> service;
    {
        const juce::ScopedLock sl (instanceLock());
        service = std::move (instance());
    }
}

FirmwareUpdaterService::FirmwareUpdaterService (const juce::File& folder, const juce::ValueTree& runtimeDeviceTree)
    : juce::Thread ("FW Update Thread"), utilitiesFolder (folder),
      deviceProperties (LumoDeviceProperties::LumoDevicePropertiesId)
{
    commProperties.wrap (runtimeDeviceTree);
    deviceProperties.wrap (runtimeDeviceTree);
    properties.wrapOrCreate (runtimeDeviceTree);

    if (commProperties.isBound())
    {
        // The callbacks below report later changes only, so the present state is copied here
        // first.
        deviceConnectionStatus = (int) commProperties.getConnectionStatus();
        deviceModel = commProperties.getDeviceModel();
    }

    // The update thread reads copies: the records are read where they are written.
    commProperties.onConnectedStatus = [this] (CommProperties::ConnectionStatus status)
    {
        // The model is stored before the status, so a thread that sees the new connection status
        // finds the model that belongs to it.
        deviceModel = commProperties.getDeviceModel();
        deviceConnectionStatus = (int) status;
    };
    // The number itself is not used: its change is the cue that another instrument may be
    // connected and the model must be read again.
    commProperties.onHardwareSerialNumber = [this] (const juce::String&)
    { deviceModel = commProperties.getDeviceModel(); };
    // The message thread sets the port: never behind the request lock, which
    // the update thread holds while its tools run.
    properties.onSerialPortName = [this] (juce::String name)
    {
        const juce::SpinLock::ScopedLockType sl (portLock);
        // Only an empty port is filled in, so a port named by a request is not replaced when the
        // connection announces another one.
        if (serialPortName.isEmpty())
            serialPortName = name;
    };
    // Cancelling only raises the exit signal. The run ends where a stage next tests it, not at
    // once.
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

// Takes one request through its stages: feed, download, unpacking, checks, installation. The exit
// signal is tested between the stages up to the file checks, and a stage that fails reports its
// own error, so the returns here add none unless the request gave no files at all.
void FirmwareUpdaterService::run()
{
    // Read and cleared in one step, so the mark of a request counts for this run alone.
    const bool wasRequested = requestPending.exchange (false);

    if (checkForUpdates)
        downloadAvailableUpdates();
    if (threadShouldExit())
        return;

    // Copied so that the lock is free during the download, which takes it for writing to store the
    // package.
    juce::String version;
    {
        const juce::ScopedReadLock sl (requestLock);
        version = requestedVersion;
    }
    if (version.isNotEmpty())
    {
        // A request by files has cleared the log already in updateFromFiles(); one by version
        // starts it afresh here, after the feed has been read.
        log.clear();
        downloadUpdatePackage (version);
    }

    if (hasUpdatePackage() && ! threadShouldExit() && ! unpackUpdatePackage())
        return;

    bool noFiles = false;
    {
        const juce::ScopedReadLock sl (requestLock);
        noFiles = updateFiles.isEmpty();
    }
    if (threadShouldExit())
        return;
    // A plain feed check ends here quietly. A request with a version has had its error from the
    // download or unpacking by now, hence the test for an empty version below.
    if (noFiles)
    {
        // A request (online with nothing to install, or files that gave none)
        // must end in a result the user sees, not in silence.
        if (wasRequested && version.isEmpty())
            reportError ("Attempting to update, but no update files provided.");
        return;
    }

    // The packages are checked first, and the second check is skipped when the first fails. Both
    // run before the installer exists, so a refused set of files does not reach it.
    if (! checkProgrammerPackages() || ! checkDeviceModel())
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
    // Must be set before the thread starts, because run() reads it first of all.
    requestPending = isRequest;
    startThread();
}

bool FirmwareUpdaterService::refuseWhileRunning()
{
    // A request during a run is refused before it touches anything: it must
    // not take the running update's files or port away. The status is the
    // running run's own: the one who asked is answered by the caller (the
    // launcher shows why), never by a result of a run that did not happen.
    if (! isThreadRunning())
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

    // The version is fixed here from the feed as last read. If it is empty, run() finds nothing to
    // install and reports an error, unless reading the feed is interrupted by a cancel.
    const auto newest = feed.newestVersion();
    // Has to come before the version is stored, since it clears requestedVersion along with the
    // files and the package of an earlier request.
    clearUpdate();
    {
        const juce::ScopedWriteLock sl (requestLock);
        requestedVersion = newest;
    }
    // Set before the launch so that the run starts with this port. An empty name leaves the place
    // open for the next port the connection announces.
    setPort (portName);
    launchRun();
    return true;
}

// Sorts the given paths into loose firmware files and a package, and starts a run only if every
// one is accepted. The first path refused is reported and ends the call with false, before the
// port is set or the thread started.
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
            // A link to a folder is not expanded: it fails this test and goes to the next branch,
            // which turns away whatever is not a plain file.
            if (f.isDirectory() && ! f.isSymbolicLink())
            {
                if (! listPlainFiles (f, updateFiles))
                {
                    reportError ("Invalid update file - " + f.getFullPathName());
                    return false;
                }
            }
            else if (! PlainFile::isPlain (f))
            {
                // A link could lead the updaters to a device or a file elsewhere.
                reportError ("Invalid update file - " + f.getFullPathName());
                return false;
            }
            else if (f.getFileExtension() == ".zip" && ! f.getFileName().containsIgnoreCase ("esp32"))
            {
                // A zip without "esp32" in its name, in any case, is an update package:
                // "update.zip" is held in memory for run() to unpack. "ESP32_app.zip" goes on to
                // the updaters' own tests below and, if accepted, stays a file, because that tool
                // is given its zip whole.
                auto block = std::make_unique<juce::MemoryBlock>();
                if (! PlainFile::read (f, *block, FirmwareUpdateFeed::getMaximumPackageBytes()))
                {
                    reportError ("Unable to read update file - " + f.getFullPathName());
                    return false;
                }
                // One package is held at a time, so a later one in the list takes the place of an
                // earlier one.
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

        // These are the user's own files, which must still be there after the installation.
        // unpackUpdatePackage() turns the flag on for the copies it makes.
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
    // Returned by value, so the copy is made while the lock is held.
    return serialPortName;
}

void FirmwareUpdaterService::clearUpdate()
{
    // All three parts go under one lock, so a reader cannot meet a new version beside old files.
    const juce::ScopedWriteLock sl (requestLock);
    requestedVersion.clear();
    updateFiles.clear();
    updatePackage.reset();
}

namespace
{
/** Whether every entry of the package unpacks within the bounds. The bytes
    that come out are counted, never the sizes the package declares, and the
    count stops at the first byte too many. */
bool unpacksWithinBounds (juce::ZipFile& zip)
{
    // The entry count is known without unpacking anything, so it is tested before the costly loop.
    if (zip.getNumEntries() > FirmwareUpdaterService::maximumPackageEntries)
        return false;
    juce::int64 total = 0;
    juce::HeapBlock<char> buffer (65536);
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (i));
        // An entry that cannot be opened cannot be measured either, so the whole package is
        // refused.
        if (in == nullptr)
            return false;
        juce::int64 entryBytes = 0;
        for (int n; (n = in->read (buffer, 65536)) > 0;)
        {
            entryBytes += n;
            total += n;
            // Tested after each block of up to 65536 bytes, so at most one block is unpacked past
            // a bound, and only into the buffer. The total catches many entries that are each
            // small enough by themselves.
            if (entryBytes > FirmwareUpdaterService::maximumUnpackedFileBytes ||
                total > FirmwareUpdaterService::maximumUnpackedBytes)
                return false;
        }
    }
    return true;
}

/** The path an entry unpacks to, below the unpack folder, as the file system
    resolves it: separators of either kind, empty and "." steps dropped, ".."
    taken back. Empty for an entry that would leave the folder. */
juce::String unpackedPathOf (const juce::String& entryName)
{
    juce::StringArray steps;
    // For "a/./b/../c.bin" the steps grow to a, then a and b, shrink back to a and end as a and
    // c.bin, giving "a/c.bin". For "a/../../x" the second ".." finds no step left to take back,
    // and the result is empty.
    for (const auto& step : juce::StringArray::fromTokens (entryName.replaceCharacter ('\\', '/'), "/", ""))
    {
        if (step.isEmpty() || step == ".")
            continue;
        if (step != "..")
            steps.add (step);
        else if (steps.isEmpty())
            return {};
        else
            steps.remove (steps.size() - 1);
    }
    // A name whose steps cancel out, such as "a/..", also ends up empty and is refused by the
    // caller. A folder entry "a/" gives "a", which does not clash with "a/c.bin".
    return steps.joinIntoString ("/");
}

/** Whether the package holds plain entries only, each unpacking to a path of
    its own. The framework's unpack makes a link of a link entry, and a later
    entry of the same path would be written through it, wherever it points. */
bool holdsDistinctPlainEntries (const juce::ZipFile& zip)
{
    std::set<juce::String> paths;
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto* entry = zip.getEntry (i);
        if (entry == nullptr || entry->isSymbolicLink)
            return false;
        const auto path = unpackedPathOf (entry->filename);
        // Paths are compared after they are resolved: "x.bin" and "./x.bin" both give "x.bin", so
        // the second insert fails and the package is refused.
        if (path.isEmpty() || ! paths.insert (path).second)
            return false;
    }
    return true;
}

/** Why a package may be neither unpacked nor handed to a tool; empty when it may. */
juce::String faultOf (juce::ZipFile& zip)
{
    // Looks only at the list of entries, so it comes before the test that has to unpack their
    // contents.
    if (! holdsDistinctPlainEntries (zip))
        return "holds a link or a file twice";
    if (! unpacksWithinBounds (zip))
        return "unpacks to more than any instrument image can be";
    return {};
}
} // namespace

// Replaces updateFiles with the files of the waiting package. Needs updatePackage to be set, which
// run() tests through hasUpdatePackage(). False means a valid package that held no usable file; an
// invalid one is reported and dropped, yet returns true.
bool FirmwareUpdaterService::unpackUpdatePackage()
{
    juce::String version;
    juce::MemoryBlock package;
    {
        // Works on a copy, so the checks and the unpacking do not hold the lock.
        const juce::ScopedReadLock sl (requestLock);
        version = requestedVersion;
        package = *updatePackage;
    }

    // Files left by an earlier package must not be installed with this one.
    const auto dropped = getDroppedFolder();
    dropped.deleteRecursively();

    // The stream reads the block in place without copying it, so package must outlive both the
    // stream and the zip.
    juce::MemoryInputStream input (package, false);
    juce::ZipFile zip (input);
    // Every entry is looked at before anything is written.
    const auto fault = faultOf (zip);
    if (fault.isNotEmpty())
        logMessage ("The update package " + fault + " - " + version);
    juce::Array<juce::File> files;
    // The chain stops at the first failure, so for a faulty or empty package not even the folder
    // is created. The last step looks at what really arrived on disk, and takes only files
    // directly in the folder.
    const auto unpacked = fault.isEmpty() && zip.getNumEntries() > 0 && dropped.createDirectory().wasOk() &&
                          zip.uncompressTo (dropped, true).wasOk() && listPlainFiles (dropped, files);
    if (! unpacked)
    {
        reportError ("Downloaded invalid update - " + version);
        const juce::ScopedWriteLock sl (requestLock);
        updatePackage.reset();
        // Sends run() on to its own test of updateFiles, which this branch leaves as it was.
        return true;
    }

    {
        const juce::ScopedWriteLock sl (requestLock);
        // Replaces the list instead of adding to it, so the deletion switched on below concerns
        // only the copies in the unpack folder.
        updateFiles = files;
        updatePackage.reset();
    }
    logMessage ("Extracted " + juce::String (files.size()) + " files for Firmware update");
    deleteFilesAfterUse = true;

    // Possible with a valid package too, for example one that holds nothing but subfolders.
    if (files.isEmpty())
    {
        reportError ("Attempting to update, but no update files provided.");
        return false;
    }
    return true;
}

// Puts each file meant for the ESP32 tool through the same tests as an update package. That tool
// receives the zip itself, so unpackUpdatePackage() does not look inside it.
bool FirmwareUpdaterService::checkProgrammerPackages()
{
    juce::Array<juce::File> files;
    {
        const juce::ScopedReadLock sl (requestLock);
        files = updateFiles;
    }

    const Esp32UpdaterUtility programmer;
    for (const auto& f : files)
    {
        if (! programmer.isRelevantFirmware (f))
            continue;
        juce::MemoryBlock bytes;
        // Starts as the text for a failed read. A successful read overwrites it with the result of
        // faultOf(), which is empty for a package without a fault.
        juce::String fault = "cannot be read as a package";
        if (PlainFile::read (f, bytes, FirmwareUpdateFeed::getMaximumPackageBytes()))
        {
            juce::MemoryInputStream input (bytes, false);
            juce::ZipFile zip (input);
            fault = faultOf (zip);
        }
        if (fault.isNotEmpty())
        {
            logMessage ("The update file " + fault + " - " + f.getFullPathName());
            reportError ("Invalid update file - " + f.getFullPathName());
            return false;
        }
    }
    return true;
}

// The first .bin or .hex file in the list decides: .bin fits model 2, .hex fits any other value.
// Files with other extensions are passed over, and a list with neither kind is refused.
bool FirmwareUpdaterService::checkDeviceModel()
{
    juce::Array<juce::File> files;
    {
        const juce::ScopedReadLock sl (requestLock);
        files = updateFiles;
    }

    // Loaded once, so the decision and the message agree even if another instrument is connected
    // meanwhile.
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

    // With model 2 and a .hex file first, this reads "Attempting to install Lumo 1 firmware onto
    // Lumo 2".
    reportError (juce::String ("Attempting to install Lumo $1 firmware onto Lumo $2")
                     .replace ("$1", model == 2 ? "1" : "2")
                     .replace ("$2", model == 2 ? "2" : "1"));
    return false;
}

void FirmwareUpdaterService::performAllUpdates()
{
    // Makes the next writeLogToFile() add its closing lines; the failed checks in run() return
    // before this point and so go without them.
    updateAttempted = true;
    DebugLog (logTag, "Starting Firmware Update at " + FirmwareUpdateLog::formatTime (juce::Time::getCurrentTime()));
    // Attempts are appended to one file, so blank lines and a row of 73 stars set this one apart
    // from the last.
    logMessage ("\n\n\n" + juce::String::repeatedString ("*", 73) + "\n" +
                DebugLogging::getSystemInfo (headerApplicationName, headerVersion));

    juce::Array<juce::File> files;
    {
        const juce::ScopedReadLock sl (requestLock);
        files = updateFiles;
    }

    // The installer reaches log, status and flags only through these callbacks. The port is handed
    // over as a function, so it is looked up when needed and one announced later is still found.
    // The DFU toggle is posted because its record belongs to the message thread.
    FirmwareInstaller installer (
        { [this] (const juce::String& text) { logMessage (text); },
          [this] (const juce::String& text) { reportError (text); },
          [this] (const juce::String& status) { setStatus (status); },
          [this] (const juce::Identifier& id, bool value, bool announceUnchanged)
          { postFlag (id, value, announceUnchanged); },
          [this]
          { poster.post ([this] { deviceProperties.toggleValue (LumoDeviceProperties::DfuModePropertyId, false); }); },
          [this] { return getPort(); }, deviceConnectionStatus, shuttingDown, *this, requestLock, utilitiesFolder });
    if (! installer.install (files, deleteFilesAfterUse))
        return;

    // Posted calls keep their order, so listeners hear that the upload has stopped before they
    // hear that the update is over.
    postFlag (FirmwareUpdateProperties::FirmwareUploadRunningId, false);
    postFlag (FirmwareUpdateProperties::FirmwareUpdateStartedId, false);
    writeLogToFile();
}

// Feed and packages ----------------------------------------------------------

void FirmwareUpdaterService::setFeedUrl (const juce::URL& url)
{
    feed.setUrl (url);
}

juce::URL FirmwareUpdaterService::getFeedUrl() const
{
    return feed.getUrl();
}

// Each status is also a log line, so the log shows the stages a run went through.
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
            // A JUCE value tree sends no change message when a property is set to the value it
            // already has. The scope is for callers who need the announcement even then, and it
            // covers this one write only.
            if (announceUnchanged)
            {
                const ValueTreeWrapper::ScopedAnnounceUnchanged announce (properties);
                properties.setValue (value, id, false);
            }
            else
                properties.setValue (value, id, false);
        });
}

// Tells three outcomes apart: an unreadable feed is reported as an error, a read one logs its
// count, and anything else passes without either. The flag posted at the end is true only for a
// feed that was read.
void FirmwareUpdaterService::downloadAvailableUpdates()
{
    setStatus (FirmwareUpdateProperties::FirmwareUploadStatusDownloadingInfo);
    logMessage ("Checking for update at " + feed.getUrl().toString (true));

    const auto outcome = feed.read ([this] { logMessage ("Reading update info from server..."); });
    if (outcome == FirmwareFeedReader::Outcome::unreadable)
        reportError ("Unable to download FW Update appcast file");
    else if (outcome == FirmwareFeedReader::Outcome::read)
        logMessage ("There are " + juce::String (feed.size()) + " updates available.");

    postFlag (FirmwareUpdateProperties::FirmwareUpdateInfoDownloadedId, outcome == FirmwareFeedReader::Outcome::read);
}

bool FirmwareUpdaterService::isUpdateAvailable (const juce::String& currentVersion) const
{
    // Judged by the feed as last read; nothing is downloaded here.
    return FirmwareUpdateFeed::isNewer (feed.newestVersion(), currentVersion);
}

juce::StringArray FirmwareUpdaterService::getAvailableVersions() const
{
    return feed.versions();
}

bool FirmwareUpdaterService::hasUpdatePackage() const
{
    const juce::ScopedReadLock sl (requestLock);
    return updatePackage != nullptr;
}

// Looks the version up in the feed, fetches its package and stores it for unpackUpdatePackage().
// run() ignores the result and asks hasUpdatePackage() instead, so what counts is whether a
// package is left in place.
bool FirmwareUpdaterService::downloadUpdatePackage (const juce::String& version)
{
    // Called on every way out that yields no verified package, so that run() cannot go on to
    // unpack an older one.
    const auto discard = [this]
    {
        const juce::ScopedWriteLock sl (requestLock);
        updatePackage.reset();
    };

    AvailableUpdate entry;
    if (! feed.find (version, entry))
    {
        reportError ("Unable to find requested update - " + version);
        discard();
        return false;
    }

    setStatus (FirmwareUpdateProperties::FirmwareUploadStatusDownloadingUpdate);
    // The exit test is passed along so that a cancel can end a long transfer.
    auto result = FirmwarePackageDownload::fetch (entry, [this] { return threadShouldExit(); });
    switch (result.outcome)
    {
        case FirmwarePackageDownload::Outcome::verified:
            break;
        case FirmwarePackageDownload::Outcome::unableToDownload:
            reportError ("Unable to download requested update - " + version);
            discard();
            return false;
        case FirmwarePackageDownload::Outcome::invalid:
            reportError ("Downloaded invalid update - " + version);
            discard();
            return false;
        // A stopped download is not an error, so nothing is reported. An outcome without a case of
        // its own is treated the same way.
        case FirmwarePackageDownload::Outcome::stopped:
        default:
            discard();
            return false;
    }

    {
        const juce::ScopedWriteLock sl (requestLock);
        // Moved, not copied, since a package may be many megabytes.
        updatePackage = std::move (result.package);
    }
    setStatus (FirmwareUpdateProperties::FirmwareUploadStatusExtractingUpdate);
    return true;
}

// Log ------------------------------------------------------------------------

juce::File FirmwareUpdaterService::getLogFile()
{
    return Pathfinder::getCommonLumoPath().getChildFile ("LumoFWUpdateLog.txt");
}

// The line is stored at once on the calling thread and only the notice is posted, so a listener
// that hears the notice can already read the line. The property is toggled because its value means
// nothing: each flip is a change the tree will announce.
void FirmwareUpdaterService::logMessage (const juce::String& text)
{
    log.add (text);
    poster.post ([this] { properties.toggleValue (FirmwareUpdateProperties::FirmwareUploadLogId, false); });
}

// The reason is logged before the failed status is posted, so whoever reacts to the status finds
// the explanation in the log.
void FirmwareUpdaterService::reportError (const juce::String& text)
{
    logMessage ("Firmware Update ERROR:");
    logMessage (text);
    properties.setFirmwareUploadStatus (FirmwareUpdateProperties::FirmwareUploadStatusFailed, false);
    logMessage (FirmwareUpdateProperties::FirmwareUploadStatusFailed);
}

// Appends the gathered lines whether or not an installation was attempted; the closing lines are
// added only after one.
void FirmwareUpdaterService::writeLogToFile()
{
    if (updateAttempted)
    {
        logMessage ("Firmware update attempt complete.");
        DebugLog (logTag,
                  "Firmware Update complete at " + FirmwareUpdateLog::formatTime (juce::Time::getCurrentTime()));
        // Cleared so that a second call, such as the one in the destructor, does not close the
        // same attempt twice.
        updateAttempted = false;
    }

    if (! log.appendTo (getLogFile()))
        DebugLog (logTag, "Firmware Update unable to write log file.");
}

// Tools ----------------------------------------------------------------------

juce::String FirmwareUpdaterService::getUtilityFolderName (int kind)
{
    return FirmwareToolPackages::folderName (kind);
}

bool FirmwareUpdaterService::isUtilityLeftOutOfThisBuild (int kind)
{
    return FirmwareToolPackages::isLeftOutOfThisBuild (kind);
}

juce::Result FirmwareUpdaterService::extractFwUpdateUtility (int kind)
{
    // Unpacks into the folder the service was built with, the same one the installer is given.
    return FirmwareToolPackages::extract (kind, utilitiesFolder);
}

juce::Result FirmwareUpdaterService::extractZippedData (const void* zipData, size_t size, const juce::File& folder,
                                                        bool replaceExisting)
{
    return FirmwareToolPackages::extractZippedData (zipData, size, folder, replaceExisting);
}
