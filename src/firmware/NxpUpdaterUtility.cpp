/*
 * Installs an image by copying it onto a mounted volume whose name contains LUMO2UPDATE, instead
 * of running a tool through executeCommand. performUpdate checks the file and the stop request,
 * has findDeviceRoot look for the volume, then leaves the copy to VolumeCopy. It returns true only
 * when the copy has ended with exit code 0 and the target file exists.
 */
#include "firmware/NxpUpdaterUtility.h"
#include "firmware/UpdateWaits.h"

#include "firmware/VolumeCopy.h"
#include "platform/PlainFile.h"
#include "platform/VolumeRoots.h"

const juce::String NxpUpdaterUtility::UpdateVolumeName ("LUMO2UPDATE");

NxpUpdaterUtility::NxpUpdaterUtility() : FirmwareUpdaterUtility ("NXP", {}) {}

juce::File NxpUpdaterUtility::findDeviceRoot (int intervalMs, int tries, const std::function<bool()>& shouldStop)
{
    log ("Looking for update drive named " + UpdateVolumeName);

    for (int count = 0;;)
    {
        for (const auto& volume : VolumeRoots::listVolumes())
        {
            log ("   found: " + volume.getFullPathName());
            // A part match is enough, so a volume mounted as "LUMO2UPDATE 1" is found too; case
            // counts, and the first match in list order wins.
            if (volume.getFileName().contains (UpdateVolumeName))
                return volume;
        }

        UpdateWaits::sleep (intervalMs);
        // Counted after the look, so even tries = 0 looks once. A stop request is seen only after
        // the sleep, up to intervalMs late.
        if (++count >= tries || (shouldStop && shouldStop()))
        {
            log ("could not find a volume called : " + UpdateVolumeName);
            return {};
        }
    }
}

bool NxpUpdaterUtility::performUpdate (const juce::String&, const juce::File& file, juce::Thread* thread)
{
    if (! PlainFile::isPlain (file) || isStopRequested (thread))
    {
        log (file.getFileName() + " does not exist or update was cancelled");
        return false;
    }

    // One look without a wait: the volume must already be mounted when this is called.
    const auto volume = findDeviceRoot (0, 1);
    if (volume == juce::File() || ! volume.isDirectory())
        return false;

    log ("Copying new nxp file " + file.getFileName() + " to " + volume.getFullPathName());
    const auto target = volume.getChildFile (file.getFileName());

    int exitCode = -1;
    // A slow volume takes its time: the wait grows with the image, and a copy
    // still writing when it ends goes on (the next attempt waits for it).
    switch (VolumeCopy::run (
        file, target, VolumeCopy::timeoutFor (file.getSize()), exitCode,
        [this] { log ("Waiting for nxp file copy to finish"); }, [thread] { return isStopRequested (thread); }))
    {
        case VolumeCopy::Outcome::notStarted:
            log ("Could not start the cp process");
            return false;
        case VolumeCopy::Outcome::timedOut:
            log ("Nxp file copy timed out");
            return false;
        case VolumeCopy::Outcome::targetBusy:
            log ("Another copy is still writing " + target.getFullPathName());
            return false;
        // Ended does not mean copied: the exit code and the target are still checked below.
        case VolumeCopy::Outcome::ended:
            break;
    }

    // A copy that failed part-way leaves a truncated image behind, which the
    // instrument must not be left to install.
    if (exitCode != 0 || ! target.existsAsFile())
    {
        log ("Could not copy the new nxp file");
        return false;
    }

    log ("Copying new nxp file succeeded");
    return true;
}
