/*
 * Runs the updater tools over the update files, one file at a time, on the calling thread.
 * install() prepares the updaters, puts .bin files first and passes each file with each updater to
 * installWith(), which skips files that are not the updater's, brings the instrument into the
 * state the tool needs and tries the tool up to three times. Both depend on the connection status,
 * which they only read: waitForStatus() polls it. After a failure no further file is started.
 */
#include "firmware/FirmwareInstaller.h"

#include "device/link/CommProperties.h"
#include "firmware/CapsenseUpdaterUtility.h"
#include "firmware/Esp32UpdaterUtility.h"
#include "firmware/FirmwareUpdateProperties.h"
#include "firmware/NxpUpdaterUtility.h"
#include "firmware/UpdateWaits.h"

namespace
{
constexpr int attemptsPerUpdater = 3;
constexpr int bootloaderWaitTries = 20;
constexpr int reconnectOffWaitTries = 20;
constexpr int reconnectWaitTries = 60;
constexpr int volumeWaitIntervalMs = 1000;
constexpr int volumeWaitTries = 30;

bool hasExtension (const juce::File& f, const char* extension)
{
    return f.getFileExtension().equalsIgnoreCase (extension);
}
} // namespace

// Context holds references, so the status, the shutdown flag, the thread and the lock must outlive
// this installer.
FirmwareInstaller::FirmwareInstaller (Context c) : context (std::move (c)) {}

// Returns without saying whether the status came: shutdown and running out of tries end the wait
// too, so a caller that needs the status must read it again.
void FirmwareInstaller::waitForStatus (int status, int tries)
{
    for (int i = 0; i < tries && context.connectionStatus.load() != status && ! context.shuttingDown; ++i)
        UpdateWaits::sleep (1000);
}

bool FirmwareInstaller::install (juce::Array<juce::File> files, bool deleteFilesAfterUse)
{
    context.status (FirmwareUpdateProperties::FirmwareUploadStatusDownloadingUpdaterUtilities);

    juce::OwnedArray<FirmwareUpdaterUtility> runList;
    runList.add (new CapsenseUpdaterUtility());
    runList.add (new Esp32UpdaterUtility());
    runList.add (new NxpUpdaterUtility());

    for (auto* updater : runList)
    {
        if (context.thread.threadShouldExit())
            return false;
        updater->onError = context.error;
        updater->onLog = context.log;
        updater->shouldEndTool = [this] { return context.shuttingDown.load(); };
        if (updater->requiresUpdaterFile())
        {
            updater->updaterFile = context.utilitiesFolder.getChildFile (updater->updaterPath);
            if (! updater->updaterFile.existsAsFile())
                context.log ("the updater file for the " + updater->name + " utility does not exist");
        }
    }

    context.status (FirmwareUpdateProperties::FirmwareUploadStatusUploading);

    // Either a Connected status or a known port is enough to go on; the run ends only when both
    // are lacking.
    if (context.connectionStatus.load() != CommProperties::Connected && context.port().isEmpty())
    {
        context.error ("Unable to update - Lumo not connected");
        return false;
    }

    // Main images first: the other chips are updated once it runs.
    std::stable_sort (files.begin(), files.end(),
                      [] (const juce::File& a, const juce::File& b)
                      { return hasExtension (a, ".bin") && ! hasExtension (b, ".bin"); });

    context.flag (FirmwareUpdateProperties::FirmwareUpdateStartedId, true, false);

    bool failed = false;
    for (const auto& file : files)
    {
        if (failed)
            break;

        // A failure does not end this inner loop: the remaining updaters still get the file, and
        // the check above stops the next file.
        for (auto* updater : runList)
        {
            if (! installWith (*updater, file))
            {
                context.log ("ERROR: " + updater->name + " firmware update failed.");
                failed = true;
            }

            // Done even after a failed install. Up to 60 one-second waits let the instrument come
            // back before the next tool needs it, and staying away counts as a failure.
            if (updater->isRelevantFirmware (file) && updater->isDfuRequired())
            {
                context.log ("Waiting for Lumo to restart");
                waitForStatus (CommProperties::Connected, reconnectWaitTries);
                if (context.connectionStatus.load() != CommProperties::Connected)
                {
                    context.error ("Unable to reconnect Lumo");
                    failed = true;
                }
            }
        }

        // The file goes whether or not it was installed; files after a failed one are not reached
        // and stay.
        if (deleteFilesAfterUse)
            file.deleteFile();
    }

    if (! failed)
        context.status (FirmwareUpdateProperties::FirmwareUploadStatusSuccess);
    return true;
}

bool FirmwareInstaller::installWith (FirmwareUpdaterUtility& updater, const juce::File& file)
{
    // True here means there is nothing to do, so install() does not count it as a failure.
    if (! updater.isRelevantFirmware (file))
        return true;

    context.log ("Updater: " + updater.name);

    if (updater.isDfuRequired())
    {
        if (context.connectionStatus.load() != CommProperties::DfuMode)
            UpdateWaits::sleep (1000);

        if (context.connectionStatus.load() == CommProperties::DfuMode)
            context.log ("Lumo already in DFU Mode");
        else
        {
            context.log ("Putting Lumo 2 in bootloader Mode");
            context.enterBootloader();
            waitForStatus (CommProperties::DfuMode, bootloaderWaitTries);

            // For this updater the volume decides, not the status: without it the tool is not
            // tried even once.
            if (auto* nxpUpdater = dynamic_cast<NxpUpdaterUtility*> (&updater))
            {
                if (nxpUpdater->findDeviceRoot (volumeWaitIntervalMs, volumeWaitTries,
                                                [this] { return context.shuttingDown.load(); }) == juce::File())
                {
                    // Reported like every other failure, so the run ends in a result.
                    context.error ("NXP update volume not found");
                    return false;
                }
            }
        }
    }
    else if (context.connectionStatus.load() == CommProperties::Connected)
    {
        context.log ("Shutting down automatic reconnect");
        context.flag (FirmwareUpdateProperties::FirmwareUploadRunningId, true, true);
        // The tool is started afterwards even if the status has not turned to NotConnected within
        // the 20 tries.
        waitForStatus (CommProperties::NotConnected, reconnectOffWaitTries);
    }

    // Read after the waits above, during which the connection can change, and then used for all
    // three attempts.
    const auto port = context.port();
    // Held over all attempts, so a thread that wants the lock for writing waits until the tool is
    // done.
    const juce::ScopedReadLock sl (context.requestLock);
    for (int attempt = 0; attempt < attemptsPerUpdater; ++attempt)
        if (updater.performUpdate (port, file, &context.thread))
            return true;

    context.error ("Error Installing update - " + updater.name);
    return false;
}
