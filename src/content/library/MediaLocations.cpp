/*
 * Keeps a tree with one entry per item UUID, whose children are locations holding a URL text and
 * the CRC of that copy, and answers where an item's copies are. Additions go through
 * addOrUpdateEntries and single removals through the text form of removeLocation, so both identify
 * a location by its exact URL text. The lookups find the entry by UUID and then walk its
 * locations, telling local files by scheme and instrument copies by the prefix from
 * getDevicePrefix. A UUID that is not found gives an invalid tree, which has no children, so the
 * walks simply find nothing. Removing an entry's last location removes the entry too.
 */
#include "content/library/MediaLocations.h"

#include "foundation/DebugLog.h"
#include "foundation/URLHelpers.h"

#include <cstring>


// These names are written into the persisted tree, so changing one would leave the indexes already
// stored unreadable.
const juce::Identifier MediaLocations::PresetLocationsId ("PresetLocations");
const juce::Identifier MediaLocations::SongLocationsId ("SongLocations");
const juce::Identifier MediaLocations::SampleLocationsId ("SampleLocations");
const juce::Identifier MediaLocations::EntryId ("Entry");
const juce::Identifier MediaLocations::LocationId ("Location");
const juce::Identifier MediaLocations::uuidId ("uuid");
const juce::Identifier MediaLocations::urlId ("url");
const juce::Identifier MediaLocations::crcId ("crc");

namespace
{
// The first child with exactly this text wins. An invalid entry has no children and so gives an
// invalid tree, which spares callers a check of their own.
juce::ValueTree findLocation (const juce::ValueTree& entry, const juce::String& urlText)
{
    for (const auto& location : entry)
        if (location.getProperty (MediaLocations::urlId).toString() == urlText)
            return location;
    return {};
}

juce::ValueTree makeLocation (const juce::String& urlText, juce::uint16 crc)
{
    juce::ValueTree location (MediaLocations::LocationId);
    location.setProperty (MediaLocations::urlId, urlText, nullptr);
    // Held as an int from 0 to 65535; readers convert to int before comparing, so a CRC that comes
    // back as text still compares equal.
    location.setProperty (MediaLocations::crcId, (int) crc, nullptr);
    return location;
}

// Call it after the location has been removed, as it looks at the children that are left.
void removeEmptyEntry (juce::ValueTree& index, const juce::ValueTree& entry)
{
    if (entry.getNumChildren() == 0)
        index.removeChild (entry, nullptr);
}

/** Whether the text is what Uuid::toString makes: 32 lower-case hex digits. */
bool isUuidText (const juce::String& text)
{
    int digits = 0;
    // The test for 32 comes before the character is looked at, so a 33rd character fails at once,
    // while a shorter text falls out of the loop and fails the final count.
    for (const auto* p = text.toRawUTF8(); *p != 0; ++p, ++digits)
        if (digits == 32 || ! ((*p >= '0' && *p <= '9') || (*p >= 'a' && *p <= 'f')))
            return false;
    return digits == 32;
}

bool isLocal (const juce::String& urlText)
{
    return URLHelpers::getScheme (urlText) == URLHelpers::localScheme;
}
} // namespace

MediaLocations::MediaLocations (const juce::Identifier& kind) : ValueTreeWrapper (kind) {}

juce::String MediaLocations::getDevicePrefix (const juce::String& serialNumber)
{
    return URLHelpers::lumoScheme + "://" + serialNumber + "/";
}

juce::ValueTree MediaLocations::getEntry (const juce::Uuid& uuid) const
{
    return entries.find (valueTree, uuid.toString());
}

bool MediaLocations::hasLocation (const juce::String& uuidText, const juce::String& urlText, juce::uint16 crc) const
{
    const auto location = findLocation (entries.find (valueTree, uuidText), urlText);
    // Validity is tested first because a missing property converts to 0, and a location that is
    // not there would then match a CRC of 0.
    return location.isValid() && (int) location.getProperty (crcId) == (int) crc;
}

void MediaLocations::addOrUpdateEntry (const juce::Uuid& uuid, const juce::URL& url, juce::uint16 crc,
                                       juce::UndoManager*)
{
    // A batch of one, so that single and bulk recording follow the same rules; the undo manager is
    // not used.
    addOrUpdateEntries ({ Record { uuid, url, crc } });
}

void MediaLocations::addOrUpdateEntries (const std::vector<Record>& records)
{
    for (const auto& record : records)
    {
        // The text with its parameters identifies the location. removeLocation builds it the same
        // way and would miss the location if the two differed.
        const auto urlText = record.url.toString (true);
        if (record.uuid.isNull())
        {
            DebugLog ("MediaLocations.cpp",
                      "Attempting to add this URL to MediaLocations but it has no UUID: " + urlText);
            continue;
        }
        if (! valueTree.isValid())
            continue;

        // Looked up anew for each record, since an earlier record of the same batch may have added
        // the entry.
        auto entry = getEntry (record.uuid);
        if (entry.isValid())
        {
            auto location = findLocation (entry, urlText);
            if (location.isValid())
            {
                // An equal CRC is not written again, so recording an unchanged file sends no
                // change to the tree's listeners.
                if ((int) location.getProperty (crcId) != (int) record.crc)
                    location.setProperty (crcId, (int) record.crc, nullptr);
            }
            else
            {
                // A new URL joins the entry's other locations and replaces none, which lets a
                // local and an instrument copy stand side by side.
                entry.appendChild (makeLocation (urlText, record.crc), nullptr);
            }
            continue;
        }

        // The entry is filled before it is attached, so listeners on the index see one addition
        // with the UUID and location already in place.
        juce::ValueTree newEntry (EntryId);
        newEntry.setProperty (uuidId, record.uuid.toString(), nullptr);
        newEntry.appendChild (makeLocation (urlText, record.crc), nullptr);
        valueTree.appendChild (newEntry, nullptr);
    }
}

void MediaLocations::removeLocation (const juce::Uuid& uuid, const juce::URL& url, juce::UndoManager*)
{
    removeLocation (uuid.toString(), url.toString (true));
}

void MediaLocations::removeLocation (const juce::String& uuidText, const juce::String& urlText)
{
    // An unknown UUID needs no check here: findLocation then returns an invalid location and the
    // tree stays as it is.
    auto entry = entries.find (valueTree, uuidText);
    const auto location = findLocation (entry, urlText);
    if (! location.isValid())
        return;
    entry.removeChild (location, nullptr);
    removeEmptyEntry (valueTree, entry);
}

void MediaLocations::removeAllDeviceLocations (const juce::String& serialNumber, juce::UndoManager*)
{
    // An empty serial number would match every instrument, one with a "/"
    // other instruments' locations, and a plain substring test would also
    // hit local paths that contain the number.
    if (! URLHelpers::isUsableSerialNumber (serialNumber))
        return;
    const auto prefix = getDevicePrefix (serialNumber);
    // Both loops count down because a removal shifts the later children: with three entries,
    // removing number 1 moves only number 2, which has been visited.
    for (int e = valueTree.getNumChildren(); --e >= 0;)
    {
        auto entry = valueTree.getChild (e);
        for (int l = entry.getNumChildren(); --l >= 0;)
            if (entry.getChild (l).getProperty (urlId).toString().startsWith (prefix))
                entry.removeChild (l, nullptr);
        // Runs for each entry, so one that had no locations to begin with goes as well.
        removeEmptyEntry (valueTree, entry);
    }
}

juce::File MediaLocations::getLocalFile (const juce::Uuid& uuid) const
{
    // The first local location decides even when its file is gone; a second local one is not
    // tried, so callers test the file themselves.
    for (const auto& location : getEntry (uuid))
    {
        const auto urlText = location.getProperty (urlId).toString();
        if (isLocal (urlText))
            return juce::URL (urlText).getLocalFile();
    }
    return {};
}

juce::URL MediaLocations::getDeviceUrl (const juce::Uuid& uuid, const juce::String& serialNumber) const
{
    if (! URLHelpers::isUsableSerialNumber (serialNumber))
        return {};
    const auto prefix = getDevicePrefix (serialNumber);
    for (const auto& location : getEntry (uuid))
    {
        const auto urlText = location.getProperty (urlId).toString();
        if (urlText.startsWith (prefix))
            return juce::URL (urlText);
    }
    return {};
}

juce::String MediaLocations::getFileName (const juce::Uuid& uuid, const juce::String& serialNumber) const
{
    const auto local = getLocalFile (uuid);
    if (local.existsAsFile())
        return local.getFileName();
    const auto deviceUrl = getDeviceUrl (uuid, serialNumber).toString (false);
    return deviceUrl.isEmpty() ? juce::String() : deviceUrl.fromLastOccurrenceOf ("/", false, false);
}

bool MediaLocations::doLocalAndDeviceCrcsMatch (const juce::Uuid& uuid, const juce::String& serialNumber) const
{
    if (! URLHelpers::isUsableSerialNumber (serialNumber))
        return false;
    const auto prefix = getDevicePrefix (serialNumber);
    // Void means that no such copy was seen. A recorded CRC of 0 is not void, so two copies with
    // CRC 0 match.
    juce::var localCrc, deviceCrc;
    for (const auto& location : getEntry (uuid))
    {
        const auto urlText = location.getProperty (urlId).toString();
        if (isLocal (urlText))
            localCrc = location.getProperty (crcId);
        else if (urlText.startsWith (prefix))
            deviceCrc = location.getProperty (crcId);
    }
    // A location without a CRC counts as absent.
    return ! localCrc.isVoid() && ! deviceCrc.isVoid() && (int) localCrc == (int) deviceCrc;
}

void MediaLocations::forEachLocation (
    const std::function<void (const juce::Uuid&, const juce::URL&, juce::uint16)>& fn) const
{
    if (! fn)
        return;
    // Taken first, so that the function may change the index.
    std::vector<Record> records;
    for (const auto& entry : valueTree)
    {
        const juce::Uuid uuid (entry.getProperty (uuidId).toString());
        for (const auto& location : entry)
            records.push_back ({ uuid, juce::URL (location.getProperty (urlId).toString()),
                                 (juce::uint16) (int) location.getProperty (crcId) });
    }
    // Works from the copies: a location the function removes is still reported if its turn comes
    // later, and one it adds is not.
    for (const auto& record : records)
        fn (record.uuid, record.url, record.crc);
}

std::vector<MediaLocations::LocationText> MediaLocations::getDeviceLocations (const juce::String& serialNumber) const
{
    std::vector<LocationText> found;
    if (! URLHelpers::isUsableSerialNumber (serialNumber))
        return found;
    // A guess of one instrument location per entry; more only make the vector grow.
    found.reserve ((size_t) valueTree.getNumChildren());
    // The start compared as bytes of UTF-8, as String::startsWith would
    // compare its characters.
    const auto prefix = getDevicePrefix (serialNumber);
    const auto* prefixBytes = prefix.toRawUTF8();
    // The length leaves out the terminating zero, so only the prefix itself is compared; a shorter
    // URL text differs at its own end.
    const auto prefixLength = prefix.getNumBytesAsUTF8();
    for (const auto& entry : valueTree)
    {
        // Filled at the entry's first match and reused for its further ones, so entries without a
        // copy on this instrument cost no UUID text or check.
        juce::String uuidText;
        for (const auto& location : entry)
        {
            const auto urlText = location.getProperty (urlId).toString();
            if (std::strncmp (urlText.toRawUTF8(), prefixBytes, prefixLength) != 0)
                continue;
            if (uuidText.isEmpty())
            {
                // The index writes Uuid::toString; a text read from elsewhere
                // is made so as a Uuid reads it.
                uuidText = entry.getProperty (uuidId).toString();
                if (! isUuidText (uuidText))
                    uuidText = juce::Uuid (uuidText).toString();
            }
            found.push_back ({ uuidText, urlText, (juce::uint16) (int) location.getProperty (crcId) });
        }
    }
    return found;
}
