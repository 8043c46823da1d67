/*
 * Gives the base class the tool's name and path, then passes port and file in that order to
 * runTool and returns its result.
 */
#include "firmware/CapsenseUpdaterUtility.h"

CapsenseUpdaterUtility::CapsenseUpdaterUtility()
    : FirmwareUpdaterUtility ("Capsense Bootloader", "capsense/pavona_capsense_bootloader_mac_intel")
{
}

bool CapsenseUpdaterUtility::performUpdate (const juce::String& serialPortName, const juce::File& file,
                                            juce::Thread* thread)
{
    return runTool (file, thread, { serialPortName, file.getFullPathName() });
}
