#pragma once

#include "firmware/FirmwareUpdaterUtility.h"

/** Installs ESP32 radio firmware (a ".zip") with the ESP32 programmer:
    tool, file, serial port. */
class Esp32UpdaterUtility : public FirmwareUpdaterUtility
{
public:
    Esp32UpdaterUtility();

    bool performUpdate (const juce::String& serialPortName, const juce::File& file, juce::Thread* thread) override;
    juce::StringArray getAllowedExtensions() const override { return { ".zip" }; }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Esp32UpdaterUtility)
};
