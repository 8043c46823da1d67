#include "firmware/PavonaRecoveryUtility.h"

#include "firmware/VolumeCopy.h"

#include "foundation/DebugLog.h"
#include "foundation/Pathfinder.h"
#include "platform/VolumeRoots.h"

#include "BinaryData.h"


namespace
{
const juce::String logTag ("PavonaRecoveryUtility");

constexpr int restartWaitSeconds = 15;
constexpr int stopCheckIntervalMs = 100;

PavonaRecoveryUtility::FileInfo carriedImage (const char* fileName)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource (fileName, size);
    return { data, data != nullptr ? size : 0, fileName };
}

bool isExistingFolder (const juce::File& f)
{
    return f != juce::File() && f.isDirectory();
}
} // namespace

const juce::String PavonaRecoveryUtility::BootloaderVolumeName ("LUMO2UPDATE");
const juce::String PavonaRecoveryUtility::FallbackVolumeName ("LUMO2FALLBK");

PavonaRecoveryUtility::FileInfo PavonaRecoveryUtility::bootloader = carriedImage ("pavona_XiP_BEE_1_0_3_b1766a8.bin");
PavonaRecoveryUtility::FileInfo PavonaRecoveryUtility::fallbackLoader =
    carriedImage ("pavona_SerialLoader_1_0_78e7902.bin");

bool PavonaRecoveryUtility::hasCarriedImages()
{
    return bootloader.data != nullptr && bootloader.size > 0 && fallbackLoader.data != nullptr &&
           fallbackLoader.size > 0;
}

void PavonaRecoveryUtility::useImagesForTests (const FileInfo& bootloaderImage, const FileInfo& fallbackImage)
{
    bootloader = bootloaderImage.data != nullptr ? bootloaderImage : carriedImage ("pavona_XiP_BEE_1_0_3_b1766a8.bin");
    fallbackLoader =
        fallbackImage.data != nullptr ? fallbackImage : carriedImage ("pavona_SerialLoader_1_0_78e7902.bin");
}

void PavonaRecoveryUtility::useNoImagesForTests()
{
    bootloader = { nullptr, 0, bootloader.fileName };
    fallbackLoader = { nullptr, 0, fallbackLoader.fileName };
}

PavonaRecoveryUtility::PavonaRecoveryUtility (juce::ValueTree runtimeDeviceTree)
{
    firmwareUpdateProperties.wrap (runtimeDeviceTree);
}

PavonaRecoveryUtility::~PavonaRecoveryUtility()
{
    // Only an empty folder goes: another check may still be copying from a
    // folder of its own inside it.
    const auto temp = Pathfinder::getTemporaryFolder().getChildFile ("Update");
    if (temp.isDirectory() && temp.getNumberOfChildFiles (juce::File::findFilesAndDirectories) == 0)
        temp.deleteFile();
}

bool PavonaRecoveryUtility::isFirmwareUpdateStarted() const
{
    return firmwareUpdateProperties.isBound() && firmwareUpdateProperties.getFirmwareUpdateStarted();
}

juce::File PavonaRecoveryUtility::checkForDriveVolume (const juce::String& volumeName)
{
    for (const auto& volume : VolumeRoots::listVolumes())
        if (volume.getFileName().contains (volumeName))
            return volume;
    return {};
}

bool PavonaRecoveryUtility::updateIfNeeded (const juce::String& volumeName, const FileInfo& image)
{
    const auto volume = checkForDriveVolume (volumeName);
    if (! isExistingFolder (volume))
        return false;

    DebugLog (logTag, "About to update firmware at " + volumeName);

    // An empty image would leave the instrument with nothing to start from.
    if (image.data == nullptr || image.size <= 0)
    {
        DebugLog (logTag, "ERROR: this build carries no recovery images (" + image.fileName +
                              "); nothing was copied to " + volume.getFullPathName());
        return false;
    }

    // The image must stay one plain file name inside the two folders.
    if (! Pathfinder::isSingleName (image.fileName))
    {
        DebugLog (logTag, "ERROR: refusing the image file name \"" + image.fileName + "\"");
        return false;
    }

    // Each check writes its image into a folder of its own and removes it when
    // it ends: two checks (a serial and a MIDI detection) can run at once, and
    // neither may overwrite or remove the image the other is copying.
    const auto folder = Pathfinder::getUpdateTempPath().getChildFile ("Recovery-" + juce::Uuid().toDashedString());
    if (! folder.createDirectory().wasOk())
        return false;
    struct RemoveWhenDone
    {
        juce::File folder;
        ~RemoveWhenDone() { folder.deleteRecursively(); }
    } removeWhenDone { folder };

    const auto tempFile = folder.getChildFile (image.fileName);
    tempFile.replaceWithData (image.data, (size_t) image.size);

    const auto target = volume.getChildFile (image.fileName);

    if (! tempFile.existsAsFile())
        return false;

    int exitCode = -1;
    switch (VolumeCopy::run (
        tempFile, target, VolumeCopy::timeoutFor (image.size), exitCode,
        [&target] { DebugLog (logTag, "Waiting for file copy of " + target.getFullPathName() + " to finish"); },
        [] { return juce::Thread::currentThreadShouldExit(); }))
    {
        case VolumeCopy::Outcome::notStarted:
            DebugLog (logTag, "Error launching process to copy " + target.getFullPathName());
            return false;
        case VolumeCopy::Outcome::timedOut:
            DebugLog (logTag, "ERROR: Timeout copying " + target.getFullPathName());
            return false;
        case VolumeCopy::Outcome::targetBusy:
            DebugLog (logTag, "ERROR: another copy is still writing " + target.getFullPathName());
            return false;
        case VolumeCopy::Outcome::ended:
            break;
    }

    // A copy that failed must not be taken for a restart when the volume goes away.
    if (exitCode != 0)
    {
        DebugLog (logTag,
                  "ERROR: copying " + target.getFullPathName() + " failed with exit code " + juce::String (exitCode));
        return false;
    }

    // The volume is looked at once a second; the thread's stop request in
    // between, so that quitting never has to wait for (or kill) this wait.
    for (int seconds = 1; seconds <= restartWaitSeconds; ++seconds)
    {
        for (int step = 0; step < 1000 / stopCheckIntervalMs; ++step)
        {
            if (juce::Thread::currentThreadShouldExit())
            {
                DebugLog (logTag, "Stopped waiting for the device to restart: the thread is stopping");
                return false;
            }
            juce::Thread::sleep (stopCheckIntervalMs);
        }
        if (! isExistingFolder (checkForDriveVolume (volumeName)))
        {
            DebugLog (logTag, "Device restarted in " + juce::String (seconds) + " seconds.");
            return true;
        }
    }

    DebugLog (logTag, "ERROR: timeout waiting for device to reboot");
    return false;
}
