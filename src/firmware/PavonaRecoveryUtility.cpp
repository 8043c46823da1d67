#include "firmware/PavonaRecoveryUtility.h"

#include "foundation/DebugLog.h"
#include "foundation/Pathfinder.h"
#include "platform/VolumeRoots.h"

#include "BinaryData.h"

#include <memory>
#include <mutex>

namespace
{
const juce::String logTag ("PavonaRecoveryUtility");

constexpr int copyTimeoutMs = 1000;
constexpr int copyCheckIntervalMs = 2;
constexpr int restartWaitSeconds = 15;
constexpr int stopCheckIntervalMs = 100;

PavonaRecoveryUtility::FileInfo carriedImage (const char* fileName)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource (fileName, size);
    return { data, data != nullptr ? size : 0, fileName };
}

// A copy that outlived its wait. It keeps running in the background; until it
// ends no second copy is started onto a volume.
std::mutex& lingeringCopyLock()
{
    static std::mutex lock;
    return lock;
}

std::unique_ptr<juce::ChildProcess>& lingeringCopy()
{
    static std::unique_ptr<juce::ChildProcess> process;
    return process;
}

bool isExistingFolder (const juce::File& f)
{
    return f != juce::File() && f.isDirectory();
}
} // namespace

const juce::String PavonaRecoveryUtility::BootloaderVolumeName ("LUMO2UPDATE");
const juce::String PavonaRecoveryUtility::FallbackVolumeName ("LUMO2FALLBK");

const PavonaRecoveryUtility::FileInfo PavonaRecoveryUtility::bootloader =
    carriedImage ("pavona_XiP_BEE_1_0_3_b1766a8.bin");
const PavonaRecoveryUtility::FileInfo PavonaRecoveryUtility::fallbackLoader =
    carriedImage ("pavona_SerialLoader_1_0_78e7902.bin");

PavonaRecoveryUtility::PavonaRecoveryUtility (juce::ValueTree runtimeDeviceTree)
{
    firmwareUpdateProperties.wrap (runtimeDeviceTree);
}

PavonaRecoveryUtility::~PavonaRecoveryUtility()
{
    const auto temp = Pathfinder::getTemporaryFolder().getChildFile ("Update");
    if (temp.isDirectory())
        temp.deleteRecursively();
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
    if (!isExistingFolder (volume))
        return false;

    DebugLog (logTag, "About to update firmware at " + volumeName);

    // An empty image would leave the instrument with nothing to start from.
    if (image.data == nullptr || image.size <= 0)
    {
        DebugLog (logTag, "ERROR: no image " + image.fileName + " is carried by this build");
        return false;
    }

    // The image must stay one plain file name inside the two folders.
    if (!Pathfinder::isSingleName (image.fileName))
    {
        DebugLog (logTag, "ERROR: refusing the image file name \"" + image.fileName + "\"");
        return false;
    }

    {
        std::lock_guard<std::mutex> lock (lingeringCopyLock());
        auto& previous = lingeringCopy();
        if (previous != nullptr && previous->isRunning())
        {
            DebugLog (logTag, "ERROR: an earlier copy onto the volume is still running");
            return false;
        }
        previous.reset();
    }

    const auto tempFile = Pathfinder::getUpdateTempPath().getChildFile (image.fileName);
    tempFile.replaceWithData (image.data, (size_t)image.size);

    const auto target = volume.getChildFile (image.fileName);

    if (!tempFile.existsAsFile())
        return false;

    auto copy = std::make_unique<juce::ChildProcess>();
    if (!copy->start (juce::StringArray{ "cp", tempFile.getFullPathName(), target.getFullPathName() }, 0))
    {
        DebugLog (logTag, "Error launching process to copy " + target.getFullPathName());
        return false;
    }

    DebugLog (logTag, "Waiting for file copy of " + target.getFullPathName() + " to finish");
    // Asked once more after it has ended, a child process forgets its exit code:
    // keep the answer that saw it end.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32)copyTimeoutMs;
    auto running = copy->isRunning();
    while (running && juce::Time::getMillisecondCounter() < deadline && !juce::Thread::currentThreadShouldExit())
    {
        juce::Thread::sleep (copyCheckIntervalMs);
        running = copy->isRunning();
    }

    if (running)
    {
        DebugLog (logTag, juce::Thread::currentThreadShouldExit()
                              ? "Stopped waiting for the copy of " + target.getFullPathName() + ": the thread is stopping"
                              : "ERROR: Timeout copying " + target.getFullPathName());
        std::lock_guard<std::mutex> lock (lingeringCopyLock());
        lingeringCopy() = std::move (copy);
        return false;
    }

    // A copy that failed must not be taken for a restart when the volume goes away.
    if (const auto exitCode = copy->getExitCode(); exitCode != 0)
    {
        DebugLog (logTag, "ERROR: copying " + target.getFullPathName() + " failed with exit code " +
                              juce::String ((int)exitCode));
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
        if (!isExistingFolder (checkForDriveVolume (volumeName)))
        {
            DebugLog (logTag, "Device restarted in " + juce::String (seconds) + " seconds.");
            return true;
        }
    }

    DebugLog (logTag, "ERROR: timeout waiting for device to reboot");
    return false;
}
