/*
 * The preset goes to disk first and is read back, and the index takes its uuid and URL from that
 * entry. A failed write or read ends the save before the index or the library changes. The index
 * comes before the library.
 */
#include "audio/sampling/ImportedSampleSaver.h"

#include "content/library/PresetEntry.h"
#include "content/library/PresetLibrary.h"
#include "foundation/Crc16.h"

const juce::String ImportedSampleSaver::templatePrefix ("Lumo");

ImportedSampleSaver::ImportedSampleSaver (SampleImporter& importerToUse, const juce::ValueTree& persistentDeviceTree,
                                          const juce::ValueTree& runtimeTree)
    : importer (importerToUse), runtimeDeviceTree (runtimeTree)
{
    presetLocations.wrap (persistentDeviceTree);
}

bool ImportedSampleSaver::writePreset (LumoMode::ModeId part, const juce::String& name)
{
    return importer.exportPreset (part, templatePrefix, name);
}

std::optional<juce::Uuid> ImportedSampleSaver::save (LumoMode::ModeId part, const juce::String& name)
{
    PresetEntry entry (LumoMode::Invalid);
    // The short circuit keeps presetFile from being read after a failed export.
    if (! writePreset (part, name) || ! entry.loadFromDisk (importer.presetFile).wasOk())
        return std::nullopt;

    const juce::Uuid uuid (entry.valueTree[PresetEntry::uuidId].toString());
    const juce::URL url (entry.valueTree[MediaEntry::urlId].toString());
    Crc16 crc;
    crc.updateBuffer (url.getLocalFile());
    presetLocations.addOrUpdateEntry (uuid, url, crc.getValue());

    PresetLibrary library;
    library.wrap (runtimeDeviceTree);
    // With no library bound, the preset stays indexed and its uuid is still returned.
    if (library.isBound())
        library.add (entry);
    return uuid;
}
