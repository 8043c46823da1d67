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
    void addToLibrary (const juce::File& file) override;
    void sortLibrary() override;
    juce::Identifier getMediaEntryId() const override;

    PresetLibrary library;

protected:
    bool parsesFiles() const override { return true; }
    /** A preset is listed by its root element's attributes; its sound and
        records are built when it is first used. */
    bool defersContent() const override { return true; }
    void addScannedToLibrary (const ScannedFile& scanned) override;
    std::vector<juce::ValueTree> getLibraryLists() const override;
    /** Anything in a part's list that is not a preset. */
    bool isStaleRecord (const juce::ValueTree& record) const override;

private:
    /** Adds a record that loadFromDisk (or a scan) has filled. */
    void addLoaded (PresetEntry& preset, const juce::Result& loaded, const juce::File& file);

    /** The first preset of the UUID in the part's list; invalid when none. */
    juce::ValueTree findInList (LumoMode::ModeId part, const juce::String& uuidText);

    // Per part, the presets of the list by UUID, kept as the lists change,
    // so that adding a large folder costs one lookup per file.
    UuidIndex presetsByUuid[4] { UuidIndex (MediaEntry::uuidId), UuidIndex (MediaEntry::uuidId),
                                 UuidIndex (MediaEntry::uuidId), UuidIndex (MediaEntry::uuidId) };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};
