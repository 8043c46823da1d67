/*
 * Hands the base class's tool runner the firmware file's full path first and the serial port
 * second, and returns its result.
 */
#include "firmware/Esp32UpdaterUtility.h"

Esp32UpdaterUtility::Esp32UpdaterUtility()
    : FirmwareUpdaterUtility ("ESP32", "nuvrasol_esp32_programmer/nuvrasol_esp32v4_programmer")
{
}

bool Esp32UpdaterUtility::performUpdate (const juce::String& serialPortName, const juce::File& file,
                                         juce::Thread* thread)
{
    return runTool (file, thread, { file.getFullPathName(), serialPortName });
}
