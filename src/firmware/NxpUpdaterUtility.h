#pragma once

#include "firmware/FirmwareUpdaterUtility.h"

/** Installs the instrument's main firmware image (".bin"): in its update
    mode the instrument shows a removable volume named "LUMO2UPDATE", and the
    image is copied onto it with "cp". Runs no tool of its own. */
class NxpUpdaterUtility : public FirmwareUpdaterUtility
{
public:
    static const juce::String UpdateVolumeName;

    NxpUpdaterUtility();

    bool performUpdate (const juce::String& serialPortName, const juce::File& file, juce::Thread* thread) override;
    juce::StringArray getAllowedExtensions() const override { return { ".bin" }; }
    bool isDfuRequired() const override { return true; }
    bool requiresUpdaterFile() const override { return false; }

    /** The first mounted volume whose name contains "LUMO2UPDATE"
        (case-sensitive), scanning up to tries times (at least once) with
        intervalMs between scans; an empty File when none appeared. */
    juce::File findDeviceRoot (int intervalMs, int tries);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NxpUpdaterUtility)
};
