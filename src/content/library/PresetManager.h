#pragma once

#include "content/library/MediaManager.h"
#include "content/library/PresetLibrary.h"
#include "content/library/UuidIndex.h"

/** Keeps the preset library and the preset location index in step with the
    preset files on the computer and the presets listed on the instrument. A
    preset only the instrument holds gets a placeholder entry: its name, UUID
    and instrument URL. */
class PresetManager : public MediaManager
{
public:
    /** Binds the index on the persisted device tree and creates the library
        (four empty lists) on the runtime device tree when missing. */
    PresetManager (juce::ThreadPool& pool, const juce::ValueTree& persistentDeviceTree,
                   const juce::ValueTree& runtimeDeviceTree);
    ~PresetManager() override;

    /** Watches the shared "Presets" folder, then the user's (created). */
    void addDefaultLocations();

    void addUrl (const juce::URL& url, const juce::Uuid& uuid, juce::uint16 crc, LumoMode::ModeId part) override;
    size_t addDevicePlaceholders (const std::vector<DeviceItem>& items) override;
    void addToLibrary (const juce::File& file) override;
    void sortLibrary() override;
    juce::Identifier getMediaEntryId() const override;

    PresetLibrary library;

protected:
    bool parsesFiles() const override { return true; }
    /** A preset is listed by its root element's attributes; its sound and
        records are built when it is first used. */
    bool defersContent() const override { return true; }
    std::vector<juce::Identifier> listedNames() const override;
    void addScannedToLibrary (const ScannedFile& scanned) override;
    /** By part of the file's folder, then name. */
    void orderBatch (std::vector<ScannedFile>& batch) const override;
    /** The presets of a list placed in one merge, the batch ordered on the
        worker: a search for each narrowed by the searches of the others. */
    void addScannedBatchToLibrary (const std::vector<ScannedFile>& batch) override;
    /** In the list of the file's folder. */
    juce::ValueTree findLibraryRecord (const juce::File& file, const juce::String& uuidText) override;
    std::vector<juce::ValueTree> getLibraryLists() const override;
    /** Anything in a part's list that is not a preset. */
    bool isStaleRecord (const juce::ValueTree& record) const override;

private:
    /** Adds a record that loadFromDisk (or a scan) has filled. */
    void addLoaded (PresetEntry& preset, const juce::Result& loaded, const juce::File& file);
    /** Removes the first preset of the UUID from the part's list; false when none. */
    bool removeFromList (LumoMode::ModeId part, const juce::String& uuidText);

    /** The first preset of the UUID in the part's list; invalid when none. */
    juce::ValueTree findInList (LumoMode::ModeId part, const juce::String& uuidText);

    // Per part, the presets of the list by UUID, kept as the lists change,
    // so that adding a large folder costs one lookup per file.
    UuidIndex presetsByUuid[4] { UuidIndex (MediaEntry::uuidId), UuidIndex (MediaEntry::uuidId),
                                 UuidIndex (MediaEntry::uuidId), UuidIndex (MediaEntry::uuidId) };

    /** A placeholder for an instrument-only preset before its name, UUID
        and URL: a copy of the template. */
    juce::ValueTree makePlaceholder();

    // The record of an instrument-only preset before its name, UUID and URL:
    // a default preset (costly to build) built once, its children deferred
    // so that a copy for each of a thousand presets costs its root only.
    juce::ValueTree placeholderTemplate;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};
