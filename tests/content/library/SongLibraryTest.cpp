#include "content/library/SongManager.h"
#include "foundation/FileNames.h"
#include "foundation/Pathfinder.h"
#include "support/LogLineRecorder.h"
#include "support/MessageLoopWait.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

namespace
{
// Members are destroyed in reverse order, so the manager goes before the thread pool and the trees
// it was given, and the temporary home goes last.
struct Songs
{
    TemporaryHome home;
    juce::ValueTree persistent { "PavonaType" }, runtime { "PavonaType" };
    juce::ThreadPool pool { 2 };
    MediaLocations index { MediaLocations::SongLocationsId };
    std::unique_ptr<SongManager> manager;

    Songs()
    {
        index.wrapOrCreate (persistent);
        manager = std::make_unique<SongManager> (pool, persistent, runtime);
    }

    // Saves a song into the Common song folder without telling the manager, so the caller decides
    // how it enters the library. The default juce::Uuid is a new random one on each call; pass one
    // to give the file the identity of an existing entry.
    juce::File write (const juce::String& name, juce::Uuid uuid = {})
    {
        SongEntry song;
        song.setValue (name, MediaEntry::nameId, true);
        song.setValue (uuid.toString(), MediaEntry::uuidId, true);
        const auto file = Pathfinder (Pathfinder::userDocuments, "Common")
                              .getSongPath (true)
                              .getChildFile (removeFileNameProhibitedCharacters (
                                  makeFileNameWithUUID (name, SongEntry::fileExtension, 255, uuid)));
        EXPECT_TRUE (song.saveToDisk (file).wasOk());
        return file;
    }

    juce::String names() const
    {
        juce::StringArray n;
        for (const auto& s : manager->library.valueTree)
            n.add (s.getProperty (MediaEntry::nameId).toString());
        return n.joinIntoString (",");
    }
};

TEST (SongLibrary, DuplicateTakesTheNextFreeNameAndANewUuid)
{
    Songs s;
    for (const auto* name : { "Ohm", "Ohm (1)" })
        s.manager->addToLibrary (s.write (name));
    // A juce::ValueTree is a shared handle, so the properties set below land on the library's own
    // entry, after its file was saved.
    auto source = s.manager->library.valueTree.getChild (0);
    source.setProperty (MediaEntry::factoryId, true, nullptr);
    source.setProperty (MediaEntry::readOnlyId, true, nullptr);
    source.setProperty (MediaEntry::descriptionId, "kept", nullptr);

    const auto file = s.manager->library.duplicateSong (source);
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (file.getParentDirectory(), Pathfinder (Pathfinder::userDocuments, "Common").getSongPath (false));
    // The file name loses the space that the song's name keeps: "Ohm (2)" becomes "Ohm(2)_"
    // followed by the UUID.
    EXPECT_TRUE (file.getFileName().startsWith ("Ohm(2)_"));
    const auto uuid = getUUIDFromFileName (file.getFileName());
    EXPECT_FALSE (uuid.isNull());
    EXPECT_NE (uuid.toString(), source.getProperty (MediaEntry::uuidId).toString());

    SongEntry copy;
    ASSERT_TRUE (copy.loadFromDisk (file).wasOk());
    EXPECT_EQ (copy.valueTree.getProperty (MediaEntry::nameId).toString(), "Ohm (2)");
    EXPECT_FALSE ((bool) copy.valueTree.getProperty (MediaEntry::factoryId));
    EXPECT_FALSE ((bool) copy.valueTree.getProperty (MediaEntry::readOnlyId));
    EXPECT_EQ (copy.valueTree.getProperty (MediaEntry::descriptionId).toString(), "kept");
    EXPECT_EQ (copy.valueTree.getProperty (MediaEntry::uuidId).toString(), uuid.toString());
    EXPECT_EQ (s.manager->library.valueTree.getNumChildren(), 2); // the monitor brings it in

    // A name with path characters stays inside the folder.
    source.setProperty (MediaEntry::nameId, "../../up", nullptr);
    const auto escaped = s.manager->library.duplicateSong (source);
    EXPECT_EQ (escaped.getParentDirectory(), Pathfinder (Pathfinder::userDocuments, "Common").getSongPath (false));
}

TEST (SongLibrary, ADuplicateThatCannotBeSavedIsLogged)
{
    Songs s;
    LogLineRecorder log;
    s.manager->addToLibrary (s.write ("Ohm"));
    const auto source = s.manager->library.valueTree.getChild (0);

    // A file where the song folder should be: the copy has nowhere to go.
    const auto folder = Pathfinder (Pathfinder::userDocuments, "Common").getSongPath (false);
    ASSERT_TRUE (folder.deleteRecursively());
    ASSERT_TRUE (folder.replaceWithText ("not a folder"));

    EXPECT_EQ (s.manager->library.duplicateSong (source), juce::File());
    // The expected text stops at the folder's path, because the copy's file name ends in a new
    // UUID the test cannot know.
    EXPECT_EQ (log.count ("(SongLibrary) -> ERROR --- duplicating \"Ohm\" to \"" + folder.getFullPathName()), 1);
}

TEST (SongLibrary, ManagerLoadsReplacesPrunesAndKeepsPlaceholders)
{
    Songs s;
    LogLineRecorder log;
    // The placeholder and the file "A song" share this UUID, so the file takes over the
    // placeholder's entry and "My Song" disappears instead of staying beside it.
    const juce::Uuid shared;
    const juce::URL onDevice ("lumo://S/Songs/My Song_" + shared.toString() + ".nuvrasong");
    s.manager->addUrl (onDevice, shared, 4, LumoMode::Invalid);
    s.manager->addUrl (onDevice, shared, 4, LumoMode::Invalid);
    EXPECT_EQ (s.names(), "My Song");

    const auto b = s.write ("b song");
    const auto a = s.write ("A song", shared);
    const auto broken = Pathfinder (Pathfinder::userDocuments, "Common")
                            .getSongPath (true)
                            .getChildFile ("Broken_0123456789abcdef0123456789abcdef.nuvrasong");
    broken.replaceWithText ("no song here");

    DirectoryContentMonitor::FileSet files { a, b, broken };
    s.manager->scanForAndRemoveNonexistentFiles();
    s.manager->addFiles (files);
    // The songs may arrive after addFiles has returned, hence the wait. Three files go in and two
    // songs come out, as the broken one is only logged.
    ASSERT_TRUE (MessageLoopWait::until ([&] { return s.names() == "A song,b song"; }, 20000));
    EXPECT_EQ (log.count ("(SongManager) -> Attempting to add corrupted file " + broken.getFullPathName() +
                          " to the song library"),
               1);

    b.deleteFile();
    s.manager->removeOldLibraryEntries();
    EXPECT_EQ (s.names(), "A song");

    int calls = 0;
    s.manager->library.forEachSong ([&] (juce::ValueTree) { return ++calls > 5; });
    EXPECT_EQ (calls, 1);
    // A default juce::Uuid is random, not null, so this asks for a song the library does not hold
    // and must change nothing.
    s.manager->library.removeSong (juce::Uuid());
    EXPECT_EQ (s.names(), "A song");
}

TEST (SongLibrary, ATempoOutsideTheInstrumentsRangeIsHeldInItAndTheFileKeepsItsText)
{
    // A positive tempo outside 40 to 208 moves to the nearer end, even 1e39, which is too large
    // for a float. Zero, a negative number, nan and inf give 120 instead. Text within the range,
    // 208.0 included, stays the string it was, while replaced values are doubles.
    const struct
    {
        const char* text;
        juce::var read; // as the library holds it
    } cases[] = {
        { "0.01", 40.0 }, { "39.99", 40.0 }, { "500", 208.0 }, { "1e39", 208.0 },  { "0", 120.0 },
        { "-3", 120.0 },  { "nan", 120.0 },  { "inf", 120.0 }, { "92.5", "92.5" }, { "208.0", "208.0" },
    };
    Songs s;
    DirectoryContentMonitor::FileSet files;
    std::vector<std::pair<juce::File, juce::MemoryBlock>> written;
    for (const auto& c : cases)
    {
        const auto file = s.write (c.text);
        const auto text = file.loadFileAsString();
        // If the saved form of the tempo changed, the replacement below would find nothing and the
        // cases would all load 120.0, so this stops the test first.
        ASSERT_TRUE (text.contains ("tempo=\"120.0\""));
        ASSERT_TRUE (
            file.replaceWithText (text.replace ("tempo=\"120.0\"", "tempo=\"" + juce::String (c.text) + "\"")));
        files.insert (file);
        written.emplace_back (file, juce::MemoryBlock());
        file.loadFileAsData (written.back().second);
    }
    s.manager->addFiles (files);
    ASSERT_TRUE (MessageLoopWait::until (
        [&] { return s.manager->library.valueTree.getNumChildren() == (int) std::size (cases); }, 20000));
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto song = s.manager->library.valueTree.getChildWithProperty (MediaEntry::nameId, c.text);
        // An ordinary comparison of vars can treat the string "92.5" and the number 92.5 as equal;
        // this one also compares the type.
        EXPECT_TRUE (song[SongEntry::tempoId].equalsWithSameType (c.read));
    }
    for (const auto& [file, bytes] : written)
    {
        juce::MemoryBlock now;
        file.loadFileAsData (now);
        EXPECT_EQ (now, bytes);
    }
}
} // namespace

TEST (SongLibrary, PlaceholdersRestoredFromTheIndexAreThoseAddUrlMakes)
{
    // One manager takes the instrument's songs one by one through addUrl and
    // sorts, the other restores them in blocks: equal names (across blocks
    // too), a UUID twice, and a song the library holds.
    Songs s;
    juce::ValueTree persistent ("PavonaType"), runtime ("PavonaType");
    MediaLocations otherIndex (MediaLocations::SongLocationsId);
    otherIndex.wrapOrCreate (persistent);
    SongManager restored (s.pool, persistent, runtime);

    const auto uuid = [] (int n) { return juce::String::formatted ("%032d", n); };
    const struct
    {
        const char* name;
        int id;
    } items[] = { { "Groove", 1 }, { "song 10", 2 }, { "Song 9", 3 }, { "Groove", 4 },
                  { "Again", 1 },  { "Held", 5 },    { "groove", 6 }, { "Alpha", 7 } };
    const auto urlOf = [&] (const char* name, int id)
    { return juce::URL ("lumo://S/Songs/" + juce::String (name) + "_" + uuid (id) + ".nuvrasong"); };

    for (auto* manager : { s.manager.get(), &restored })
    {
        manager->addUrl (urlOf ("Held", 5), juce::Uuid (uuid (5)), 1, LumoMode::Invalid);
        manager->addUrl (urlOf ("Groove", 9), juce::Uuid (uuid (9)), 1, LumoMode::Invalid);
        manager->sortLibrary();
    }
    std::vector<MediaManager::DeviceItem> restoring;
    for (const auto& item : items)
    {
        s.manager->addUrl (urlOf (item.name, item.id), juce::Uuid (uuid (item.id)), 3, LumoMode::Invalid);
        restoring.push_back ({ uuid (item.id), urlOf (item.name, item.id).toString (true), LumoMode::Invalid });
    }
    s.manager->sortLibrary();
    const auto split = restoring.begin() + 4;
    // The first four items are all new. In the second block UUID 1 came with the first block and 5
    // was there from the start, so only "groove" and "Alpha" are added.
    EXPECT_EQ (restored.addDevicePlaceholders ({ restoring.begin(), split }), 4u);
    EXPECT_EQ (restored.addDevicePlaceholders ({ split, restoring.end() }), 2u);

    // Added at their places: the sort has nothing left to move.
    const auto unsorted = restored.library.valueTree.createCopy();
    // The snapshot has to be a deep copy: a second handle to the same tree would follow the sort
    // and compare equal whatever moved.
    restored.sortLibrary();
    EXPECT_TRUE (restored.library.valueTree.isEquivalentTo (unsorted));
    EXPECT_TRUE (restored.library.valueTree.isEquivalentTo (s.manager->library.valueTree));
    // Case does not separate the names and numbers sort by value, so 9 precedes 10. "Again" is
    // absent because its UUID already belonged to a "Groove".
    EXPECT_EQ (s.names(), "Alpha,Groove,Groove,Groove,groove,Held,Song 9,song 10");
}
