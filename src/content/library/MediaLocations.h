#pragma once

#include "content/library/UuidIndex.h"
#include "foundation/CommType.h"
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

    /** What can be done with an item between computer and instrument, per
        direction; the lower, the more it blocks. */
    enum TransferCode : int
    {
        pleaseConnect = 0,
        pleaseConnectViaUsb = 1,
        filesMissing = 2,
        pleaseSelectVersion = 3,
        sendToDevice = 4,
        copyFromDevice = 5,
        play = 6
    };

    /** The codes of both directions; as one 64-bit value, toDevice is the
        low 32 bits and fromDevice the high 32 bits. */
    struct TransferCodeDirections
    {
        TransferCode toDevice = pleaseConnect;
        TransferCode fromDevice = pleaseConnect;

        juce::int64 toInt64() const;
        static TransferCodeDirections fromInt64 (juce::int64 packed);
        bool operator== (const TransferCodeDirections& other) const
        {
            return toDevice == other.toDevice && fromDevice == other.fromDevice;
        }
    };

    /** Orders codes by ascending value: the first is the worst case. */
    struct WorstCaseTransferCodeComparator
    {
        bool operator() (TransferCode a, TransferCode b) const { return a < b; }
    };

    /** The label the views show for a code. */
    static juce::String getTransferCodeText (TransferCode code);

    explicit MediaLocations (const juce::Identifier& kind);
    ~MediaLocations() override = default;

    juce::ValueTree getEntry (const juce::Uuid& uuid) const;

    /** Whether the item (its UUID's text as Uuid::toString makes it) has the
        location (its URL's text as recorded) with that CRC. */
    bool hasLocation (const juce::String& uuidText, const juce::String& urlText, juce::uint16 crc) const;

    /** Records a location or updates its CRC; a null UUID is logged and refused. */
    void addOrUpdateEntry (const juce::Uuid& uuid, const juce::URL& url, juce::uint16 crc,
                           juce::UndoManager* = nullptr);

    /** addOrUpdateEntry for each record in order. */
    void addOrUpdateEntries (const std::vector<Record>& records);

    void removeLocation (const juce::Uuid& uuid, const juce::URL& url, juce::UndoManager* = nullptr);

    /** The same by the texts the index holds: the UUID's as Uuid::toString
        makes it and the URL's as recorded (no URL parsed, so a name that
        reads as parameters stays a name). Drops the entry when it is left
        without locations. */
    void removeLocation (const juce::String& uuidText, const juce::String& urlText);

    /** Removes every location on the instrument with that serial number (urls
        beginning "lumo://" + serial + "/") and entries left empty; a serial
        number that is not usable (URLHelpers::isUsableSerialNumber) removes
        nothing, and the lookups by serial number find nothing for it. */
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

    /** A location as the index holds it: its entry's UUID text (as
        Uuid::toString writes it) and its URL text, no URL parsed. */
    struct LocationText
    {
        juce::String uuidText;
        juce::String urlText;
        juce::uint16 crc = 0;
    };

    /** The locations on the instrument with that serial number, in the
        index's order; none for an empty serial number. */
    std::vector<LocationText> getDeviceLocations (const juce::String& serialNumber) const;

    /** The item's codes from the connection (its record's tree or a tree
        holding it), the link in use and where the item's copies and, for a
        preset, its samples are. A song whose copies differ or exist nowhere
        takes the lowest codes of its part presets, looked up in the given
        preset library and computed on the preset index beside this one; a
        part whose preset is not found counts as (4, 4). */
    TransferCodeDirections getTransferCode (const juce::ValueTree& commTree, CommType commType,
                                            const juce::ValueTree& item,
                                            const juce::ValueTree& presetLibrary = {}) const;

    /** The prefix of every url on the instrument with that serial number. */
    static juce::String getDevicePrefix (const juce::String& serialNumber);

private:
    // Entries by UUID text, so that recording a folder's files costs one
    // lookup per file, not a walk over the index.
    mutable UuidIndex entries { uuidId };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MediaLocations)
};
