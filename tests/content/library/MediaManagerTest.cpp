#include "content/library/PresetEntry.h"
#include "content/library/PresetManager.h"
#include "foundation/FileNames.h"
#include "foundation/MessageThreadPoster.h"
#include "foundation/Pathfinder.h"
#include "foundation/SafeXmlReader.h"
#include "support/MessageLoopWait.h"
#include "support/OversizedItemFile.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

namespace
{
/** A preset manager that counts its finished passes: each ends in a sort. */
struct CountingManager : PresetManager
{
    using PresetManager::PresetManager;
    void sortLibrary() override
    {
        ++passes;
        PresetManager::sortLibrary();
    }
    int passes = 0;
};

/** A device's preset index and library with a manager over them, fed as a
    folder monitor feeds it. */
struct Library
{
    Library (juce::ThreadPool& pool, const juce::ValueTree& persistentTree, const juce::ValueTree& runtimeTree)
        : persistent (persistentTree), runtime (runtimeTree)
    {
        index.wrapOrCreate (persistent);
        manager = std::make_unique<CountingManager> (pool, persistent, runtime);
        manager->monitor.reset();
    }

    void pass (const std::vector<juce::File>& files)
    {
        const auto before = manager->passes;
        manager->scanForAndRemoveNonexistentFiles();
        manager->addFiles ({ files.begin(), files.end() });
        ASSERT_TRUE (MessageLoopWait::until ([&] { return manager->passes > before; }, 20000));
    }

    int crcOf (const juce::File& file) const
    {
        for (const auto& location : index.getEntry (getUUIDFromFileName (file.getFileName())))
            if (location[MediaLocations::urlId].toString() == juce::URL (file).toString (true))
                return (int) location[MediaLocations::crcId];
        return -1;
    }

    juce::String nameOf (const juce::File& file) const
    {
        return manager->library.getPreset (getUUIDFromFileName (file.getFileName()))[MediaEntry::nameId].toString();
    }

    /** The index (every location with its CRC, in any order) and the lists
        (every preset's name, UUID and URL, in order). Which of two files of
        the UUID a list holds follows the order of the files in the pass,
        which is no order at all: the record is named for the UUID only. */
    juce::String describe (const juce::Uuid& twice) const
    {
        juce::StringArray locations;
        for (const auto& entry : index.valueTree)
            for (const auto& location : entry)
                locations.add (entry[MediaLocations::uuidId].toString() + " " +
                               location[MediaLocations::urlId].toString() + " " +
                               location[MediaLocations::crcId].toString());
        locations.sort (false);
        juce::StringArray lists;
        for (const auto& list : manager->library.valueTree)
            for (const auto& preset : list)
                lists.add (list.getType().toString() + ": " +
                           (preset[MediaEntry::uuidId].toString() == twice.toString()
                                ? "one of " + twice.toString()
                                : preset[MediaEntry::nameId].toString() + " " + preset[MediaEntry::uuidId].toString() +
                                      " " + preset[MediaEntry::urlId].toString()));
        return locations.joinIntoString ("\n") + "\n--\n" + lists.joinIntoString ("\n");
    }

    juce::ValueTree persistent, runtime;
    MediaLocations index { MediaLocations::PresetLocationsId };
    std::unique_ptr<CountingManager> manager;
};

/** Preset files in the user's part folders, dated back so that their
    stamps vouch for them. */
struct Files
{
    juce::File write (LumoMode::ModeId part, const juce::String& name, juce::Uuid uuid = {},
                      juce::Time modified = juce::Time::getCurrentTime() - juce::RelativeTime::hours (1))
    {
        PresetEntry preset (part);
        preset.setValue (name, MediaEntry::nameId, true);
        preset.setValue (uuid.toString(), MediaEntry::uuidId, true);
        const auto file =
            folderOf (part).getChildFile (makeFileNameWithUUID (name, PresetEntry::fileExtension, 255, uuid));
        EXPECT_TRUE (preset.saveToDisk (file).wasOk());
        EXPECT_TRUE (file.setLastModificationTime (juce::Time (modified.toMilliseconds())));
        return file;
    }

    juce::File folderOf (LumoMode::ModeId part) const
    {
        return Pathfinder (Pathfinder::userDocuments, "Common").getPresetPath (part, true);
    }
};

/** Rewrites a file with one text replaced by another of its length, and
    gives it back its modification time: its size and time stay as they were. */
void changeInPlace (const juce::File& file, const juce::String& from, const juce::String& to)
{
    const auto modified = file.getLastModificationTime();
    const auto text = file.loadFileAsString();
    ASSERT_TRUE (text.contains (from) && from.length() == to.length());
    ASSERT_TRUE (file.replaceWithText (text.replace (from, to), false, false, nullptr));
    ASSERT_TRUE (file.setLastModificationTime (modified));
}
} // namespace

// A pass after the first applies only what changed since; whatever the
// change, the index and the lists end up as a first pass over the same
// files leaves them (one that looks at every record and reads every file).
TEST (MediaManager, APassAppliesWhatChangedAndEndsAsAPassOverEveryFile)
{
    using Change = std::function<void (Files&, std::map<juce::String, juce::File>&)>;
    const auto removing = [] (const char* name) -> Change
    {
        return [name] (Files&, auto& files)
        {
            files[name].deleteFile();
            files.erase (name);
        };
    };
    const struct
    {
        const char* name;
        Change change;
    } cases[] = {
        { "file added", [] (Files& f, auto& files) { files["G"] = f.write (LumoMode::Bass, "G"); } },
        { "file removed", removing ("B") },
        { "contents changed",
          [] (Files& f, auto& files)
          {
              PresetEntry changed { juce::ValueTree() };
              ASSERT_TRUE (changed.loadFromDisk (files["D"]).wasOk());
              changed.setValue (juce::String ("D renamed inside"), MediaEntry::nameId, true);
              ASSERT_TRUE (changed.saveToDisk (files["D"]).wasOk());
              juce::ignoreUnused (f);
          } },
        { "file renamed",
          [] (Files& f, auto& files)
          {
              const auto renamed =
                  f.folderOf (LumoMode::Bass)
                      .getChildFile ("Cee_" + getUUIDFromFileName (files["C"].getFileName()).toString() +
                                     PresetEntry::fileExtension);
              ASSERT_TRUE (files["C"].moveFileTo (renamed));
              files["C"] = renamed;
          } },
        { "file renamed in case only",
          [] (Files&, auto& files)
          {
              const auto renamed = files["C"].getSiblingFile ("c" + files["C"].getFileName().substring (1));
              ASSERT_TRUE (files["C"].moveFileTo (renamed));
              files["C"] = renamed;
          } },
        { "file moved to another part",
          [] (Files& f, auto& files)
          {
              const auto moved = f.folderOf (LumoMode::Bass).getChildFile (files["E"].getFileName());
              ASSERT_TRUE (files["E"].moveFileTo (moved));
              files["E"] = moved;
          } },
        { "one of two files of a UUID removed", removing ("F two") },
        { "the other of two files of a UUID removed", removing ("F one") },
        { "second file of a UUID added", [] (Files& f, auto& files)
          { files["A again"] = f.write (LumoMode::Lead, "A again", getUUIDFromFileName (files["A"].getFileName())); } },
        { "file with an instrument copy removed", removing ("A") },
        { "file without a UUID removed", removing ("Plain") },
        { "file whose name reads as a URL's parameters removed", removing ("Odd #1? a=b&c") },
        { "damaged file added",
          [] (Files& f, auto& files)
          {
              files["Broken"] =
                  f.folderOf (LumoMode::Lead).getChildFile ("Broken_0123456789abcdef0123456789abcdef.nuvrapreset");
              ASSERT_TRUE (files["Broken"].replaceWithText ("not a preset"));
          } },
        { "every file removed",
          [] (Files&, auto& files)
          {
              for (const auto& [name, file] : files)
                  file.deleteFile();
              files.clear();
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TemporaryHome home;
        juce::ThreadPool pool (2);
        Files f;
        std::map<juce::String, juce::File> files;
        for (const auto* name : { "A", "B", "C" })
            files[name] = f.write (LumoMode::Bass, name);
        for (const auto* name : { "D", "E", "Odd #1? a=b&c" })
            files[name] = f.write (LumoMode::Lead, name);
        const juce::Uuid shared;
        files["F one"] = f.write (LumoMode::Bass, "F one", shared);
        files["F two"] = f.write (LumoMode::Bass, "F two", shared);
        files["Plain"] = f.folderOf (LumoMode::Lead).getChildFile ("Plain.nuvrapreset");
        ASSERT_TRUE (files["Plain"].replaceWithText ("<PresetEntry/>"));
        const auto list = [&files]
        {
            std::vector<juce::File> all;
            for (const auto& [name, file] : files)
                all.push_back (file);
            return all;
        };

        Library incremental (pool, juce::ValueTree ("PavonaType"), juce::ValueTree ("PavonaType"));
        // An instrument copy, an instrument-only preset and a location of a
        // file long gone, which the first pass drops.
        const auto uuidOfA = getUUIDFromFileName (files["A"].getFileName());
        incremental.manager->addUrl (juce::URL ("lumo://S/Presets/Bass/" + files["A"].getFileName()), uuidOfA, 7,
                                     LumoMode::Bass);
        const juce::Uuid deviceOnly;
        incremental.manager->addUrl (
            juce::URL ("lumo://S/Presets/Lead/Groove_" + deviceOnly.toString() + ".nuvrapreset"), deviceOnly, 9,
            LumoMode::Lead);
        incremental.index.addOrUpdateEntry (
            juce::Uuid(), juce::URL (f.folderOf (LumoMode::Bass).getChildFile ("Gone_x.nuvrapreset")), 3);
        incremental.pass (list());

        // The same trees for a manager that has applied nothing yet.
        Library whole (pool, incremental.persistent.createCopy(), incremental.runtime.createCopy());
        c.change (f, files);
        incremental.pass (list());
        whole.pass (list());
        EXPECT_EQ (incremental.describe (shared), whole.describe (shared));
        EXPECT_TRUE (incremental.describe (shared).contains ("Groove"));
    }
}

TEST (MediaManager, AFileOfTheSameSizeAndTimeIsNotReadAgainUnlessItsTimeWasTooRecent)
{
    TemporaryHome home;
    juce::ThreadPool pool (2);
    Files f;
    const auto same = f.write (LumoMode::Bass, "Same 1");
    const auto changed = f.write (LumoMode::Bass, "Changed 1");
    // Written just before the pass read it: a write in the same tick of the
    // file system's clock could leave size and time as they are.
    const auto recent = f.write (LumoMode::Bass, "Recent 1", {}, juce::Time::getCurrentTime());
    // Dated ahead of the clock (set wrong here or where the file came from):
    // no write made now can leave its time as it is.
    const auto ahead =
        f.write (LumoMode::Bass, "Ahead 1", {}, juce::Time::getCurrentTime() + juce::RelativeTime::days (1));
    Library library (pool, juce::ValueTree ("PavonaType"), juce::ValueTree ("PavonaType"));
    library.pass ({ same, changed, recent, ahead });
    const auto crcBefore = library.crcOf (same);
    const auto crcAhead = library.crcOf (ahead);

    changeInPlace (same, "Same 1", "Same 2");
    changeInPlace (ahead, "Ahead 1", "Ahead 2");
    changeInPlace (recent, "Recent 1", "Recent 2");
    changeInPlace (changed, "Changed 1", "Changed 2");
    ASSERT_TRUE (changed.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::minutes (30)));
    const auto added = f.write (LumoMode::Bass, "Added");
    library.pass ({ same, changed, recent, ahead, added });

    EXPECT_EQ (library.crcOf (same), crcBefore);
    EXPECT_EQ (library.nameOf (same), "Same 1");
    EXPECT_EQ (library.crcOf (ahead), crcAhead);
    EXPECT_EQ (library.nameOf (ahead), "Ahead 1");
    EXPECT_EQ (library.crcOf (changed), MediaManager::computeFileCrc (changed));
    EXPECT_EQ (library.nameOf (changed), "Changed 2");
    EXPECT_EQ (library.crcOf (recent), MediaManager::computeFileCrc (recent));
    EXPECT_EQ (library.nameOf (recent), "Recent 2");
    EXPECT_EQ (library.nameOf (added), "Added");
}

// With every look at the clock finding a slice used up, each slice applies
// one small group of files and other messages run between the slices.
TEST (MediaManager, ThePassIsAppliedInSlicesThatLetOtherMessagesRun)
{
    TemporaryHome home;
    juce::ThreadPool pool (2);
    Files f;
    std::vector<juce::File> files;
    for (int i = 0; i < 100; ++i)
        files.push_back (f.write (i % 2 == 0 ? LumoMode::Bass : LumoMode::Lead, "P" + juce::String (i)));
    Library library (pool, juce::ValueTree ("PavonaType"), juce::ValueTree ("PavonaType"));
    double now = 0.0;
    library.manager->setSliceClock ([&now] { return now += MediaManager::sliceMs; });

    // A message that looks at the index and posts itself again until the
    // pass is over (the framework's loop runs posted messages until none is
    // left, so it must end by itself).
    std::vector<int> seen;
    std::function<void()> look = [&]
    {
        seen.push_back (library.index.valueTree.getNumChildren());
        if (library.manager->passes == 0)
            juce::MessageManager::callAsync (look);
    };
    juce::MessageManager::callAsync (look);
    library.pass (files);

    std::set<int> between;
    for (const auto count : seen)
        if (count > 0 && count < (int) files.size())
            between.insert (count);
    EXPECT_GE (between.size(), 4u) << "the index grew in " << between.size() + 1 << " steps";
    EXPECT_EQ (library.index.valueTree.getNumChildren(), (int) files.size());
}

// A newer set of files cuts a pass short (a change in another folder of the
// monitor, a copy from the instrument): what the pass had still to read is
// read by the next. Here the other file of a UUID whose file the pass
// dropped, which once left the preset out of the library until a restart.
TEST (MediaManager, APassCutShortHandsWhatItHadStillToReadToTheNext)
{
    TemporaryHome home;
    juce::ThreadPool pool (2);
    Files f;
    const juce::Uuid shared;
    const auto one = f.write (LumoMode::Bass, "Twin one", shared);
    const auto two = f.write (LumoMode::Bass, "Twin two", shared);
    const auto other = f.write (LumoMode::Bass, "Other");
    Library library (pool, juce::ValueTree ("PavonaType"), juce::ValueTree ("PavonaType"));
    library.pass ({ one, two, other });
    const auto held =
        juce::URL (library.manager->library.getPreset (shared)[MediaEntry::urlId].toString()).getLocalFile();
    ASSERT_TRUE (held == one || held == two);
    const auto kept = held == one ? two : one;
    ASSERT_TRUE (held.deleteFile());

    // One step per slice; the next set arrives right after the pass has
    // dropped the deleted file's location, before it reads the other file.
    double now = 0.0;
    library.manager->setSliceClock ([&now] { return now += MediaManager::sliceMs; });
    const auto added = f.write (LumoMode::Lead, "Added");
    MessageThreadPoster poster;
    struct OnRemoval : juce::ValueTree::Listener
    {
        std::function<void()> once;
        void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override
        {
            if (auto call = std::exchange (once, nullptr))
                call();
        }
    } cut;
    cut.once = [&] { poster.post ([&] { library.manager->addFiles ({ kept, other, added }); }); };
    library.index.valueTree.addListener (&cut);
    library.pass ({ kept, other });
    library.index.valueTree.removeListener (&cut);
    ASSERT_EQ (cut.once, nullptr);
    ASSERT_TRUE (MessageLoopWait::until ([&] { return library.nameOf (added) == "Added"; }, 20000));

    EXPECT_EQ (juce::URL (library.manager->library.getPreset (shared)[MediaEntry::urlId].toString()).getLocalFile(),
               kept);
    EXPECT_EQ (library.index.getEntry (shared).getNumChildren(), 1);
    EXPECT_EQ (library.crcOf (kept), MediaManager::computeFileCrc (kept));
}

// The scan looks at a file's size before it reads it; a file replaced
// between the look and the read was once read up to 2 GiB.
TEST (MediaManager, EveryReadOfAnItemFileStopsAtTheLargestItemWhateverALookAtItSaid)
{
    TemporaryHome home;
    const auto file = home.getFolder().getChildFile ("Warm_" + juce::Uuid().toString() + PresetEntry::fileExtension);
    const struct
    {
        const char* what;
        std::function<bool()> takes;
    } reads[] = {
        { "the scan's read",
          [&]
          {
              juce::MemoryBlock bytes;
              return MediaManager::readFileBytes (file, bytes);
          } },
        { "a parse bounded as an item",
          [&] { return SafeXmlReader::parse (file, MediaEntry::maxFileBytes) != nullptr; } },
        { "a load",
          [&]
          {
              PresetEntry preset { juce::ValueTree() };
              return preset.loadFromDisk (file).wasOk();
          } },
    };
    for (const auto size : { MediaEntry::maxFileBytes, MediaEntry::maxFileBytes + 1 })
    {
        PresetEntry preset (LumoMode::Bass);
        ASSERT_TRUE (preset.saveToDisk (file).wasOk());
        ASSERT_TRUE (OversizedItemFile::grow (file, "PresetEntry", size));
        for (const auto& read : reads)
            EXPECT_EQ (read.takes(), size <= MediaEntry::maxFileBytes) << read.what << ", " << size << " bytes";
    }
}
