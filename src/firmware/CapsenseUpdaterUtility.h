#pragma once

#include "firmware/FirmwareUpdaterUtility.h"

/** Installs CapSense touch-controller firmware (".cyacd") with the CapSense
    bootloader host: tool, serial port, file. */
class CapsenseUpdaterUtility : public FirmwareUpdaterUtility
{
public:
    CapsenseUpdaterUtility();

    bool performUpdate (const juce::String& serialPortName, const juce::File& file, juce::Thread* thread) override;
    juce::StringArray getAllowedExtensions() const override { return { ".cyacd" }; }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CapsenseUpdaterUtility)
};
