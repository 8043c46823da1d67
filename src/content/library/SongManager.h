#pragma once

#include "content/library/MediaManager.h"
#include "content/library/SongLibrary.h"
#include "content/library/UuidIndex.h"

/** Keeps the song library and the song location index in step with the song
    files on the computer and the songs listed on the instrument; a song only
    the instrument holds gets a placeholder named after its file. */
class SongManager : public MediaManager
{
public:
    /** Binds the index on the persisted device tree and creates the library
        on the runtime device tree when missing. */
    SongManager (juce::ThreadPool& pool, const juce::ValueTree& persistentDeviceTree,
                 const juce::ValueTree& runtimeDeviceTree);
    ~SongManager() override;

    /** Watches the shared "Songs" folder, then the user's (created). */
    void addDefaultLocations();

    void addUrl (const juce::URL& url, const juce::Uuid& uuid, juce::uint16 crc, LumoMode::ModeId part) override;
    /** The placeholders are appended, as addUrl appends them; sortLibrary
        puts them in order. */
    size_t addDevicePlaceholders (const std::vector<DeviceItem>& items) override;
    void addToLibrary (const juce::File& file) override;
    void sortLibrary() override;
    juce::Identifier getMediaEntryId() const override;

    SongLibrary library;

protected:
    bool parsesFiles() const override { return true; }
    void addScannedToLibrary (const ScannedFile& scanned) override;
    std::vector<juce::ValueTree> getLibraryLists() const override { return { library.valueTree }; }
    juce::ValueTree findLibraryRecord (const juce::File& file, const juce::String& uuidText) override;

private:
    void addLoaded (SongEntry& song, const juce::Result& loaded, const juce::File& file);

    /** Appends a placeholder for an instrument-only song unless the library
        holds the UUID (its text as Uuid::toString gives it). */
    bool addPlaceholder (const juce::String& urlText, const juce::String& uuidText, bool atItsPlace);

    // The songs of the library by UUID, kept as the library changes: an
    // instrument listing hundreds of songs costs one lookup per song.
    UuidIndex songsByUuid { MediaEntry::uuidId };

    // The record of an instrument-only song before its name, UUID and URL:
    // built once (a default song is costly to build) and copied for each.
    juce::ValueTree placeholderTemplate;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SongManager)
};
