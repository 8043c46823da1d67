/*
 * Checks the index that maps an item's UUID to the places where copies of it lie, each with a URL
 * and a CRC. Local copies have file URLs; those on an instrument have lumo URLs with the serial
 * number right after the scheme. The tests add locations, look them up by UUID and serial number,
 * and remove them, then compare the whole index as text. Much of this guards the match on serial
 * numbers, where one that is a prefix of another, or that contains a slash, must not reach the
 * wrong locations.
 */
#include "content/library/MediaLocations.h"
#include "foundation/URLHelpers.h"
#include "support/LogLineRecorder.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

namespace
{
// An index bound to a tree of its own. The tree is declared before the index because the
// constructor binds them with wrapOrCreate, which adds the list that the empty tree lacks.
struct Index
{
    juce::ValueTree persistent { "PavonaType" };
    MediaLocations locations { MediaLocations::PresetLocationsId };
    Index() { locations.wrapOrCreate (persistent); }

    // Writes one line per location in stored order: the first four characters of the UUID, the URL
    // and the CRC. An entry without locations leaves no line, so tests that expect an entry to be
    // dropped check for it separately.
    juce::StringArray dump() const
    {
        juce::StringArray lines;
        for (const auto& entry : locations.valueTree)
            for (const auto& location : entry)
                lines.add (entry.getProperty (MediaLocations::uuidId).toString().substring (0, 4) + " " +
                           location.getProperty (MediaLocations::urlId).toString() + " " +
                           location.getProperty (MediaLocations::crcId).toString());
        return lines;
    }
};

// The two differ in their first four characters, which is all that dump shows of them.
const juce::Uuid a ("aaaa0000000000000000000000000001");
const juce::Uuid b ("bbbb0000000000000000000000000002");

// One index goes through the whole sequence, so each step relies on what the steps before it left.
TEST (MediaLocations, RecordsUpdatesAndRemovesLocationsInSequence)
{
    Index index;
    auto& l = index.locations;
    const juce::URL local (juce::File ("/tmp/Presets/Bass/x_aaaa0000000000000000000000000001.nuvrapreset"));
    const juce::URL onS1 ("lumo://S1/Presets/Bass/x_aaaa0000000000000000000000000001.nuvrapreset");
    const juce::URL onS12 ("lumo://S12/Presets/Bass/x_aaaa0000000000000000000000000001.nuvrapreset");

    // The same url twice: one location with the second CRC.
    l.addOrUpdateEntry (a, local, 100);
    // Adding a known URL again replaces its CRC and makes no second location.
    l.addOrUpdateEntry (a, local, 200);
    EXPECT_EQ (index.dump().joinIntoString ("|"), "aaaa " + local.toString (true) + " 200");

    // Two instruments, one sharing the other's serial number as a prefix.
    l.addOrUpdateEntry (a, onS1, 200);
    l.addOrUpdateEntry (a, onS12, 300);
    l.addOrUpdateEntry (b, onS12, 7);
    EXPECT_EQ (l.getDeviceUrl (a, "S1").toString (true), onS1.toString (true));
    EXPECT_EQ (l.getDeviceUrl (a, "S12").toString (true), onS12.toString (true));
    // The local copy has 200, as the one on S1 does, while S12 holds 300. For b there is no local
    // copy to compare with, and that counts as no match.
    EXPECT_TRUE (l.doLocalAndDeviceCrcsMatch (a, "S1"));
    EXPECT_FALSE (l.doLocalAndDeviceCrcsMatch (a, "S12"));
    EXPECT_FALSE (l.doLocalAndDeviceCrcsMatch (b, "S12")); // only on the instrument
    const auto deviceLocations = [&l] (const juce::String& serial)
    {
        juce::StringArray found;
        for (const auto& location : l.getDeviceLocations (serial))
            found.add (location.uuidText.substring (0, 4) + " " + location.urlText + " " + juce::String (location.crc));
        return found.joinIntoString ("|");
    };
    EXPECT_EQ (deviceLocations ("S1"), "aaaa " + onS1.toString (true) + " 200");
    EXPECT_EQ (deviceLocations ("S12"), "aaaa " + onS12.toString (true) + " 300|bbbb " + onS12.toString (true) + " 7");
    EXPECT_EQ (deviceLocations (""), "");
    // A UUID text stored in another form is given as Uuid::toString writes it.
    auto entryOfB = l.getEntry (b);
    // The handle shares its data with the index, so this changes the stored entry itself.
    entryOfB.setProperty (MediaLocations::uuidId, b.toDashedString().toUpperCase(), nullptr);
    EXPECT_EQ (l.getDeviceLocations ("S12")[1].uuidText, b.toString());
    // Puts the plain form back: the dumps below expect "bbbb", and the upper-case text would show
    // as "BBBB".
    entryOfB.setProperty (MediaLocations::uuidId, b.toString(), nullptr);

    // An empty serial number removes nothing; "S1" leaves "S12" alone.
    l.removeAllDeviceLocations ("");
    // Still four: a's local copy, a on S1, a on S12 and b on S12.
    EXPECT_EQ (index.dump().size(), 4);
    l.removeAllDeviceLocations ("S1");
    EXPECT_EQ (index.dump().joinIntoString ("|"), "aaaa " + local.toString (true) + " 200|aaaa " +
                                                      onS12.toString (true) + " 300|bbbb " + onS12.toString (true) +
                                                      " 7");

    // Removing an instrument empties and drops b's entry.
    l.removeAllDeviceLocations ("S12");
    EXPECT_EQ (index.dump().joinIntoString ("|"), "aaaa " + local.toString (true) + " 200");
    // An entry goes with its last location, so b, which was only on S12, can no longer be found.
    // The entry for a stays until its local copy is removed below.
    EXPECT_FALSE (l.getEntry (b).isValid());

    l.removeLocation (a, local);
    EXPECT_EQ (l.valueTree.getNumChildren(), 0);
}

// A null UUID could not tell one item from another, so the location is not stored, and the log
// names the URL that was turned away.
TEST (MediaLocations, NullUuidIsLoggedAndRefused)
{
    Index index;
    LogLineRecorder log;
    index.locations.addOrUpdateEntry (juce::Uuid::null(), juce::URL ("lumo://S/Presets/Lead/x.nuvrapreset"), 1);
    EXPECT_EQ (index.locations.valueTree.getNumChildren(), 0);
    EXPECT_EQ (log.count ("(MediaLocations.cpp) -> Attempting to add this URL to MediaLocations but it has no "
                          "UUID: lumo://S/Presets/Lead/x.nuvrapreset"),
               1);
}

// "S1" is a folder in this path and "home" is its first part, about where a lumo URL has its
// serial number. Neither may count as an instrument, or removing one would drop a local file from
// the index.
TEST (MediaLocations, SerialNumberInsideALocalPathIsNotAnInstrument)
{
    Index index;
    auto& l = index.locations;
    const juce::URL local (juce::File ("/home/S1/Presets/Bass/x_aaaa0000000000000000000000000001.nuvrapreset"));
    l.addOrUpdateEntry (a, local, 5);
    l.removeAllDeviceLocations ("S1");
    l.removeAllDeviceLocations ("home");
    EXPECT_EQ (index.dump().size(), 1);
    EXPECT_EQ (l.getDeviceUrl (a, "S1").toString (true), "");
    EXPECT_TRUE (l.getDeviceLocations ("S1").empty());
}

// With two local copies the file lookup and the CRC comparison choose differently: the first gives
// the path, the last gives the CRC.
TEST (MediaLocations, LookupsPreferTheFirstLocalCopyAndTheLastCrc)
{
    TemporaryHome home;
    Index index;
    auto& l = index.locations;
    const auto first = home.getFolder().getChildFile ("one/x_aaaa0000000000000000000000000001.nuvrapreset");
    const auto second = home.getFolder().getChildFile ("two/x_aaaa0000000000000000000000000001.nuvrapreset");
    l.addOrUpdateEntry (a, juce::URL (first), 10);
    l.addOrUpdateEntry (a, juce::URL (second), 20);
    l.addOrUpdateEntry (a, juce::URL ("lumo://S/Presets/Bass/dev_aaaa0000000000000000000000000001.nuvrapreset"), 20);

    EXPECT_EQ (l.getLocalFile (a), first);
    // The copies have 10 and 20 and the instrument has 20, so the match shows that the first
    // copy's CRC is not the one used.
    EXPECT_TRUE (l.doLocalAndDeviceCrcsMatch (a, "S"));
    // The local file is missing, so the instrument's name is given.
    EXPECT_EQ (l.getFileName (a, "S"), "dev_aaaa0000000000000000000000000001.nuvrapreset");
    // Once the first local file exists, its name is preferred to the instrument's. Until then the
    // index knew its path, but that was not enough.
    first.create();
    EXPECT_EQ (l.getFileName (a, "S"), first.getFileName());
    EXPECT_EQ (l.getFileName (b, "S"), "");

    int calls = 0;
    l.forEachLocation (
        [&] (const juce::Uuid& uuid, const juce::URL&, juce::uint16 crc)
        {
            ++calls;
            EXPECT_EQ (uuid, a);
            EXPECT_TRUE (crc == 10 || crc == 20);
        });
    // Two local locations and one on the instrument, each visited once.
    EXPECT_EQ (calls, 3);
}

// Unlike wrapOrCreate, wrap adds no list to a tree that lacks one. The index then stays unbound:
// adding is dropped without effect, and lookups give empty results.
TEST (MediaLocations, UnboundIndexFindsNothingAndDropsChanges)
{
    MediaLocations unbound (MediaLocations::SongLocationsId);
    unbound.wrap (juce::ValueTree ("PavonaType"));
    unbound.addOrUpdateEntry (a, juce::URL ("lumo://S/Songs/x.nuvrasong"), 1);
    EXPECT_FALSE (unbound.getEntry (a).isValid());
    EXPECT_EQ (unbound.getLocalFile (a), juce::File());
}
} // namespace

TEST (MediaLocations, ASerialNumberOutsideItsAlphabetReachesNoInstrumentsLocations)
{
    Index index;
    auto& l = index.locations;
    const juce::URL onAB ("lumo://AB/Presets/Bass/x_aaaa0000000000000000000000000001.nuvrapreset");
    l.addOrUpdateEntry (a, onAB, 5);
    // Each would make a prefix that takes in AB's locations, or that the URL
    // text reads otherwise.
    for (const auto* serial : { "AB/Presets", "AB/", "AB/Presets/Bass", "A B", "AB%2F", "AB?", "\xc3\x84" })
    {
        SCOPED_TRACE (serial);
        // Read as UTF-8 explicitly, because the last text holds a letter outside ASCII.
        const auto text = juce::String (juce::CharPointer_UTF8 (serial));
        EXPECT_FALSE (URLHelpers::isUsableSerialNumber (text));
        EXPECT_TRUE (l.getDeviceLocations (text).empty());
        EXPECT_EQ (l.getDeviceUrl (a, text).toString (true), "");
        EXPECT_FALSE (URLHelpers::isLumoUrl (onAB.toString (true), text));
        // Removal has to refuse the text too. With "AB/" taken as a plain prefix, it would delete
        // the location on AB.
        l.removeAllDeviceLocations (text);
        EXPECT_EQ (index.dump().size(), 1);
    }
    // Letters, digits, "-" and "_" are the serial numbers' own.
    for (const auto* serial : { "AB", "PV00000042", "SIM-000_01" })
        EXPECT_TRUE (URLHelpers::isUsableSerialNumber (serial)) << serial;
    // The stored location is still found under its proper serial number, so the refusals above did
    // not come from a broken lookup.
    EXPECT_EQ (l.getDeviceUrl (a, "AB"), onAB);
}
