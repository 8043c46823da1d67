/*
 * Exercises a song's value tree through saving, loading and lookup, judging results by raw bytes,
 * file text or tree nodes. The tests that write files do so inside a TemporaryHome folder. Parts
 * sit at child positions 1 to 4 but are looked up by name, and a part's preset is known by the
 * UUID inside its referenced file name.
 */
#include "content/library/SongEntry.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

namespace
{
// Raw bytes make line endings and the XML header count in the comparison. An unreadable file gives
// an empty block, and two empty blocks compare equal, so the caller first asserts that the save
// succeeded and the fixture exists.
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

TEST (SongEntry, NewSongSavesByteForByteAsTheFixture)
{
    TemporaryHome home;
    SongEntry song;
    const auto saved = home.getFolder().getChildFile ("New.nuvrasong");
    ASSERT_TRUE (song.saveToDisk (saved).wasOk());
    const auto expected = juce::File (LUMO2_TEST_DATA_DIR).getChildFile ("library/NewSong.nuvrasong");
    ASSERT_TRUE (expected.existsAsFile());
    EXPECT_TRUE (bytesOf (saved) == bytesOf (expected)) << saved.loadFileAsString();
    EXPECT_FALSE (saved.loadFileAsString().contains ("uuid="));
}

TEST (SongEntry, PartsAreFoundByNameAndMissingOnesAreDetached)
{
    SongEntry song;
    const char* shortNames[] = { "Drum", "Bass", "Chord", "Lead" };
    // Child 0 is not a part, so name i goes to child i + 1: "Bass" at i = 1 lands on child 2.
    for (int i = 0; i < 4; ++i)
        song.valueTree.getChild (i + 1).setProperty (MediaEntry::nameId, shortNames[i], nullptr);
    EXPECT_EQ (song.getMode (LumoMode::Bass), song.valueTree.getChild (2));
    EXPECT_EQ (song.getMode (LumoMode::Chords), song.valueTree.getChild (3));

    // Two parts named "Lead": the first counts.
    auto extra = song.valueTree.getChild (4).createCopy();
    song.valueTree.appendChild (extra, nullptr);
    EXPECT_EQ (song.getMode (LumoMode::Lead), song.valueTree.getChild (4));

    SongEntry empty { juce::ValueTree (SongEntry::SongEntryId) };
    // With no parts to find, the lookup returns a node outside the song's tree, so the volume
    // written to it below adds no child.
    auto missing = empty.getMode (LumoMode::Bass);
    EXPECT_EQ (missing.getProperty (MediaEntry::nameId).toString(), "Invalid");
    missing.setProperty (SongEntry::volumeId, 9, nullptr);
    EXPECT_EQ (empty.valueTree.getNumChildren(), 0);
    EXPECT_EQ (empty.getPresetUUIDs(), std::vector<juce::Uuid> (4, juce::Uuid::null()));

    // The tree constructor of a part binds to the first part, whatever its name.
    SongEntry::Mode first (song.valueTree);
    EXPECT_EQ (first.valueTree, song.valueTree.getChild (1));
}

TEST (SongEntry, PresetUuidComesFromTheReferencedFileName)
{
    SongEntry song;
    song.getMode (LumoMode::Chords)
        .getChildWithName (SongEntry::PresetRefId)
        .setProperty (SongEntry::fileNameId, "1981_2cb39746ce774deaa35e855b007cc884.nuvrapreset", nullptr);
    // The UUID is the text between the underscore and the extension. The list is indexed by part,
    // so Chords fills index 2, while an untouched reference gives a null UUID.
    const auto uuids = song.getPresetUUIDs();
    ASSERT_EQ (uuids.size(), 4u);
    EXPECT_EQ (uuids[2].toString(), "2cb39746ce774deaa35e855b007cc884");
    EXPECT_TRUE (uuids[0].isNull());
}

TEST (SongEntry, LoadedFileKeepsFileHashAndUnknownChildren)
{
    TemporaryHome home;
    const auto file = home.getFolder().getChildFile ("Pavona.defaultsong");
    // The hash 3735928559 is above the signed 32-bit maximum of 2147483647, so passing it through
    // a plain int would change the saved text.
    file.replaceWithText (
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<SongEntry uuid=\"0123456789abcdef0123456789abcdef\""
        " name=\"Default\" tempo=\"112.0\"><Mode name=\"Bass\"><PresetRef name=\"P\" "
        "fileName=\"P_0123456789abcdef0123456789abcdef.nuvrapreset\""
        " fileHash=\"3735928559\"/></Mode><MixPatch level=\"3\"><Compatibility "
        "majorVersion=\"1\"/></MixPatch></SongEntry>");
    SongEntry song;
    ASSERT_TRUE (song.loadFromDisk (file).wasOk());
    const auto copy = home.getFolder().getChildFile ("copy.nuvrasong");
    ASSERT_TRUE (song.saveToDisk (copy).wasOk());
    const auto text = copy.loadFileAsString();
    EXPECT_TRUE (text.contains ("fileHash=\"3735928559\"")) << text;
    EXPECT_TRUE (text.contains ("<MixPatch level=\"3\">")) << text;
    EXPECT_TRUE (text.contains ("tempo=\"112.0\"")) << text;
}
} // namespace
