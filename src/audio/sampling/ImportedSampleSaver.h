#pragma once

#include "audio/sampling/SampleImporter.h"
#include "content/library/MediaLocations.h"
#include "device/state/LumoMode.h"

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

/** Saves the sample importer's last import as a user preset of a part and
    makes it known: the preset file is written from the part's factory
    template, read back, entered with its CRC-16 in the preset location
    index of the persistent device tree and added to the preset library of
    the runtime device tree. Message thread only. */
class ImportedSampleSaver
{
public:
    /** The file-name prefix of the factory presets that serve as templates. */
    static const juce::String templatePrefix;

    /** Binds the index now, as the trees hold it. */
    ImportedSampleSaver (SampleImporter& importer, const juce::ValueTree& persistentDeviceTree,
                         const juce::ValueTree& runtimeDeviceTree);

    /** Writes the preset file only: nothing is indexed or listed. */
    bool writePreset (LumoMode::ModeId part, const juce::String& name);

    /** Writes, indexes and lists the preset; its uuid, or nothing when the
        file could not be written or read back. */
    std::optional<juce::Uuid> save (LumoMode::ModeId part, const juce::String& name);

private:
    SampleImporter& importer;
    juce::ValueTree runtimeDeviceTree;
    MediaLocations presetLocations { MediaLocations::PresetLocationsId };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImportedSampleSaver)
};
