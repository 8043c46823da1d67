#pragma once

#include "foundation/ValueTreeWrapper.h"

#include <functional>
#include <vector>

/** The location index of one content kind (presets, songs or samples): for
    every item UUID the places holding a copy, each a URL text ("file://...",
    "lumo://" + serial number + instrument path, "cloud://...") with the
    CRC-16 of the copy. The tree lives on the device's persisted tree, so it
    survives restarts; any number of records may share it. */
class MediaLocations : public ValueTreeWrapper
{
public:
    static const juce::Identifier PresetLocationsId;
    static const juce::Identifier SongLocationsId;
    static const juce::Identifier SampleLocationsId;
    static const juce::Identifier EntryId;
    static const juce::Identifier LocationId;
    static const juce::Identifier uuidId;
    static const juce::Identifier urlId;
    static const juce::Identifier crcId;

    /** One location to record. */
    struct Record
    {
        juce::Uuid uuid;
        juce::URL url;
        juce::uint16 crc = 0;
    };

    explicit MediaLocations (const juce::Identifier& kind);
    ~MediaLocations() override = default;

    juce::ValueTree getEntry (const juce::Uuid& uuid) const;

    /** Records a location or updates its CRC; a null UUID is logged and refused. */
    void addOrUpdateEntry (const juce::Uuid& uuid, const juce::URL& url, juce::uint16 crc,
                           juce::UndoManager* = nullptr);

    /** addOrUpdateEntry for each record in order, with one walk over the
        index instead of one per record. */
    void addOrUpdateEntries (const std::vector<Record>& records);

    void removeLocation (const juce::Uuid& uuid, const juce::URL& url, juce::UndoManager* = nullptr);

    /** Removes every location on the instrument with that serial number (urls
        beginning "lumo://" + serial + "/") and entries left empty; an empty
        serial number removes nothing. */
    void removeAllDeviceLocations (const juce::String& serialNumber, juce::UndoManager* = nullptr);

    /** The file of the first local location (which may be missing); File() if none. */
    juce::File getLocalFile (const juce::Uuid& uuid) const;

    /** The first location on the instrument with that serial number; URL() if none. */
    juce::URL getDeviceUrl (const juce::Uuid& uuid, const juce::String& serialNumber) const;

    /** The local file's name when it exists, else the instrument file's name. */
    juce::String getFileName (const juce::Uuid& uuid, const juce::String& serialNumber) const;

    /** True only when a local and an instrument copy are recorded with equal CRCs. */
    bool doLocalAndDeviceCrcsMatch (const juce::Uuid& uuid, const juce::String& serialNumber) const;

    void forEachLocation (const std::function<void (const juce::Uuid&, const juce::URL&, juce::uint16)>& fn) const;

    /** The prefix of every url on the instrument with that serial number. */
    static juce::String getDevicePrefix (const juce::String& serialNumber);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MediaLocations)
};
