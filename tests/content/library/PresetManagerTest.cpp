/*
 * The tests write real preset and sample files under a temporary home and hand them to a manager,
 * directly through addFiles() or by starting its folder monitor. Files are read on a thread pool
 * and the results applied on the message thread, so a test has to run the message loop before it
 * checks anything a scan produces. Results land in two places: the library lists in the runtime
 * tree and the index of locations and CRCs in the persistent tree, which the tests read through a
 * handle of their own. Log lines show which files were refused.
 */
#include "content/library/PresetManager.h"
#include "../../../fuzz/PresetFileFuzzTarget.h"
#include "content/library/SampleManager.h"
#include "foundation/FileNames.h"
#include "foundation/Pathfinder.h"
#include "support/LogLineRecorder.h"
#include "support/MessageLoopWait.h"
#include "support/OtherEntryKinds.h"
#include "support/TemporaryHome.h"
#include "support/WideXml.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

namespace
{
// CRC-16/ARC written out bit by bit, apart from the code under test.
int arc (const juce::File& file)
{
    // A file that cannot be read leaves the block empty and gives 0, as an empty file does.
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    unsigned crc = 0;
    for (size_t i = 0; i < bytes.getSize(); ++i)
    {
        // The cast to uint8 keeps bytes from 0x80 up from being sign-extended into the high bits.
        // For the single byte 0x01 the eight steps give A001, F001, D801, CC01, C601, C301, C181
        // and C0C1, the last being the result.
        crc ^= (unsigned) (juce::uint8) bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return (int) crc;
}

// Declaration order matters: the home is set up before everything else and removed last, and the
// manager, declared last, is destroyed first, while the pool and the trees it was given still
// exist.
struct Store
{
    TemporaryHome home;
    juce::ValueTree persistent { "PavonaType" };
    juce::ValueTree runtime { "PavonaType" };
    juce::ThreadPool pool { 4 };
    MediaLocations index { MediaLocations::PresetLocationsId };
    std::unique_ptr<PresetManager> manager;

    Store()
    {
        // The index node is made in the persistent tree before the manager gets that tree, so the
        // manager records into the very node the tests read through index.
        index.wrapOrCreate (persistent);
        manager = std::make_unique<PresetManager> (pool, persistent, runtime);
    }

    juce::File presets (Pathfinder::PathType base) const
    {
        return Pathfinder (base, "Common").getTopLevelPresetPath (true);
    }

    /** A preset file named by its name and a new UUID, in the part's folder. */
    juce::File write (Pathfinder::PathType base, const char* folder, const juce::String& name, LumoMode::ModeId mode,
                      juce::Uuid uuid = {})
    {
        // Mode and folder are separate arguments, so a test can write a preset whose mode
        // disagrees with its folder. A default-constructed juce::Uuid is a new random one, so
        // files are distinct unless a test passes the same UUID twice.
        PresetEntry preset (mode);
        preset.setValue (name, MediaEntry::nameId, true);
        preset.setValue (uuid.toString(), MediaEntry::uuidId, true);
        const auto file = presets (base).getChildFile (folder).getChildFile (
            makeFileNameWithUUID (name, PresetEntry::fileExtension, 255, uuid));
        // A failed save is only reported, as ASSERT_TRUE cannot be used in a function that returns
        // a value; the file is returned all the same.
        EXPECT_TRUE (preset.saveToDisk (file).wasOk());
        return file;
    }

    juce::String names (LumoMode::ModeId part) const
    {
        juce::StringArray n;
        for (const auto& p : manager->library.getPresetList (part))
            n.add (p.getProperty (MediaEntry::nameId).toString());
        return n.joinIntoString (",");
    }

    // The UUID in the file name picks the entry, and the URL picks the location within it, since
    // one entry can hold several files and a device copy. An unrecorded file gives -1, which no
    // 16-bit CRC equals.
    int crcOf (const juce::File& file) const
    {
        const auto entry = index.getEntry (getUUIDFromFileName (file.getFileName()));
        for (const auto& location : entry)
            if (juce::URL (location.getProperty (MediaLocations::urlId).toString()).getLocalFile() == file)
                return (int) location.getProperty (MediaLocations::crcId);
        return -1;
    }

    /** Hands the folder's files to the manager as a monitor pass would and
        waits until the batches have been applied. */
    void pass (const std::vector<juce::File>& files, const std::function<bool()>& done)
    {
        DirectoryContentMonitor::FileSet set (files.begin(), files.end());
        // Records of gone files are dropped before new batches are applied, so this call has to
        // come before addFiles().
        manager->scanForAndRemoveNonexistentFiles();
        manager->addFiles (set);
        // The condition may hold as soon as one batch is in, so the messages still queued are run
        // as well. A failed ASSERT leaves only this function; the caller's checks still run.
        ASSERT_TRUE (MessageLoopWait::until (done, 20000));
        ASSERT_TRUE (MessageLoopWait::runPostedMessages (20000));
    }
};

TEST (PresetManager, PassRecordsCrcsLoadsSortsAndLogsBadFiles)
{
    Store s;
    LogLineRecorder log;
    const auto shared = Pathfinder::commonDocuments;
    const auto user = Pathfinder::userDocuments;
    // The three names sort differently from the order they are written in, and they come from both
    // the shared and the user folder, which feed one list.
    const auto b = s.write (shared, "Bass", "Zeta", LumoMode::Bass);
    const auto a = s.write (user, "Bass", "alpha 10", LumoMode::Bass);
    const auto c = s.write (user, "Bass", "Alpha 9", LumoMode::Bass);
    // Its mode is Bass but it lies in Lead: the list below shows that a scan goes by the folder.
    const auto misplaced = s.write (user, "Lead", "Wrong folder", LumoMode::Bass);
    // Without a UUID in its name the file has no key for the index, so it is logged and left out
    // of both index and library.
    const auto noUuid = s.presets (user).getChildFile ("Lead/Plain.nuvrapreset");
    noUuid.replaceWithText ("<PresetEntry/>");
    // This name does carry a UUID, so the location and CRC are recorded even though the contents
    // are refused by the library.
    const auto corrupt = s.presets (user).getChildFile ("Lead/Broken_0123456789abcdef0123456789abcdef.nuvrapreset");
    corrupt.replaceWithText ("\x01\x02 not a preset");

    s.pass ({ a, b, c, misplaced, noUuid, corrupt }, [&] { return s.names (LumoMode::Bass) != ""; });

    EXPECT_EQ (s.names (LumoMode::Bass), "Alpha 9,alpha 10,Zeta");
    EXPECT_EQ (s.names (LumoMode::Lead), "Wrong folder");
    for (const auto& f : { a, b, c, misplaced, corrupt })
        EXPECT_EQ (s.crcOf (f), arc (f)) << f.getFileName();
    EXPECT_EQ (log.count ("(MediaManager.cpp) -> Attempting to add " + noUuid.getFullPathName() +
                          ", which has no UUID, to the PresetEntry locations"),
               1);
    EXPECT_EQ (log.count ("(PresetManager.cpp) -> Attempting to add corrupted file " + corrupt.getFullPathName() +
                          " to the preset library"),
               1);
    // Six files less the one without a UUID: the misplaced and the corrupt file both count.
    EXPECT_EQ (s.index.valueTree.getNumChildren(), 5);
}

TEST (PresetManager, DeeplyNestedFilesOfEveryShapeAreSkippedAndLoggedAndTheScanGoesOn)
{
    Store s;
    LogLineRecorder log;
    // The one sound preset shows that refusing the others does not stop the scan.
    const auto good = s.write (Pathfinder::userDocuments, "Bass", "Good", LumoMode::Bass);
    // 200,000 elements nested inside a preset's root, each shape hiding the
    // nesting from a reader that only looks for tags: deep enough to overflow
    // the scan thread's stack in a reader that recurses without a bound.
    const struct
    {
        // The prolog goes before the root, and open and close are each repeated 200,000 times
        // inside it. An empty close leaves the elements open to the end of the file. The decoys
        // are "/>" inside an attribute value or a comment, "</a>" inside CDATA, and "<a>" inside a
        // default value in the DOCTYPE: none of them ends or starts an element.
        const char* name;
        const char* prolog;
        const char* open;
        const char* close;
    } shapes[] = {
        { "Plain", "", "<a>", "</a>" },
        { "Quoted", "", "<a v=\"/>\">", "" },
        { "CommentInTag", "", "<a<!--/>-->>", "" },
        { "ClosingTagsInCdata", "", "<a><![CDATA[</a>]]><!--</a>-->", "" },
        { "Subset", "<!DOCTYPE PresetEntry [<!ATTLIST a v CDATA \"<a>\">]>", "<a>", "</a>" },
    };
    std::vector<juce::File> files { good };
    for (const auto& shape : shapes)
    {
        // The files share one UUID. They are told apart by full path, and none gets as far as the
        // library, so the duplicate has no effect.
        const auto file =
            s.presets (Pathfinder::userDocuments)
                .getChildFile ("Bass/" + juce::String (shape.name) + "_0123456789abcdef0123456789abcdef.nuvrapreset");
        juce::MemoryOutputStream text;
        text << shape.prolog << "<PresetEntry mode=\"Bass\">";
        for (int i = 0; i < 200000; ++i)
            text << shape.open;
        for (int i = 0; i < 200000; ++i)
            text << shape.close;
        text << "</PresetEntry>";
        // The size later identifies the file in the log. "Plain" comes to 600,000 + 800,000 bytes
        // of tags plus 25 and 14 for the root's, 1,400,039 in all.
        ASSERT_TRUE (file.replaceWithData (text.getData(), text.getDataSize()));
        files.push_back (file);
    }
    // An entity that holds itself as markup nests without end as it is read.
    const auto entity =
        s.presets (Pathfinder::userDocuments).getChildFile ("Bass/Entity_0123456789abcdef0123456789abcdef.nuvrapreset");
    // The file is tiny and its text shows hardly any nesting, so a check of the size or a count of
    // the tags as written would let it through.
    ASSERT_TRUE (entity.replaceWithText (
        "<!DOCTYPE PresetEntry [x y <!ENTITY e \"<a>&amp;e;</a>\">]><PresetEntry mode=\"Bass\">&e;</PresetEntry>"));
    files.push_back (entity);

    s.pass (files, [&] { return s.names (LumoMode::Bass) == "Good"; });
    EXPECT_EQ (s.names (LumoMode::Bass), "Good");
    // Index 0 is the good preset, which must not be in the log.
    for (size_t i = 1; i < files.size(); ++i)
    {
        EXPECT_EQ (log.count ("(PresetManager.cpp) -> Attempting to add corrupted file " + files[i].getFullPathName()),
                   1);
        // The refusal names only the byte count, not the path. That is enough here, as the files
        // differ in size.
        EXPECT_EQ (log.count ("ERROR --- refusing a document of " + juce::String ((juce::int64) files[i].getSize()) +
                              " bytes nested deeper than"),
                   1);
    }
}

TEST (PresetManager, FilesTooWideOrTooLargeAreRefusedAndTheMonitorsFirstPassListsEveryOtherPreset)
{
    Store s;
    LogLineRecorder log;
    const auto user = Pathfinder::userDocuments;
    // These three must be listed whatever happens to the files written next to them.
    s.write (user, "Bass", "A", LumoMode::Bass);
    s.write (user, "Bass", "B", LumoMode::Bass);
    s.write (user, "Lead", "C", LumoMode::Lead);
    // Presets with something inserted after a tag's name; each kept the
    // scan busy for half a minute or more, or was taken as a preset.
    const auto elements = []
    {
        // The text goes in right after "<Visuals", so it first closes that tag and at the end
        // opens a new one for the rest of the original. A tag <Visuals x="1"/> becomes
        // <Visuals><e0/>...<e199999/></Visuals><Visuals x="1"/>. The 200,000 elements take 800,000
        // bytes plus 1,088,890 digits, which puts the file above the 1,800,000 asked for below.
        std::string text = ">";
        for (int i = 0; i < 200000; ++i)
            text.append ("<e").append (std::to_string (i)).append ("/>");
        return text.append ("</Visuals><Visuals");
    };
    // Only the attributes are wanted, to go inside an existing tag: substr (1, size - 3) below
    // takes off the element's first character and its last two.
    const auto attributes = wideElement ("", 150000);
    const struct
    {
        // The text is inserted directly behind the first occurrence of after. atLeast is a lower
        // bound on the finished file, which catches a shape that came out too small to test
        // anything.
        const char* name;
        const char* after;
        std::string inserted;
        juce::int64 atLeast;
    } shapes[] = {
        // A sound of 150,000 attributes (1.7 MB).
        { "Wide", "<SynthPatch", attributes.substr (1, attributes.size() - 3), 1600000 },
        // 200,000 sibling elements, each of another name (2 MB).
        { "Names", "<Visuals", elements(), 1800000 },
        // Well-formed, but larger than any preset: spaces after a tag's name.
        { "Large", "<PresetEntry", std::string ((size_t) MediaEntry::maxFileBytes, ' '), MediaEntry::maxFileBytes + 1 },
    };
    std::vector<juce::File> refused;
    for (const auto& shape : shapes)
    {
        SCOPED_TRACE (shape.name);
        const auto file = s.write (user, "Bass", shape.name, LumoMode::Bass);
        const auto text = file.loadFileAsString();
        // indexOf() gives -1 when the tag is missing, which makes at one less than the tag's
        // length: 7 for "<Visuals". The assertion then stops the test before anything is inserted
        // at a wrong place.
        const auto at = text.indexOf (shape.after) + (int) std::strlen (shape.after);
        ASSERT_GT (at, (int) std::strlen (shape.after));
        ASSERT_TRUE (
            file.replaceWithText (text.substring (0, at) + juce::String (shape.inserted) + text.substring (at)));
        ASSERT_GT (file.getSize(), shape.atLeast);
        refused.push_back (file);
    }

    s.manager->addDefaultLocations();
    // Waiting for the monitor's log line rather than for list contents lets a wrong extra or
    // missing preset show up in the checks below, which expect the first pass to be applied by
    // then.
    ASSERT_TRUE (MessageLoopWait::until ([&] { return log.count ("nuvrapreset files", 0) > 0; }, 30000));
    EXPECT_EQ (s.names (LumoMode::Bass), "A,B");
    EXPECT_EQ (s.names (LumoMode::Lead), "C");
    for (const auto& file : refused)
    {
        EXPECT_EQ (log.count ("(PresetManager.cpp) -> Attempting to add corrupted file " + file.getFullPathName() +
                              " to the preset library"),
                   1);
        // Reading the file directly has to fail too, so the limits hold for every caller of
        // loadFromDisk() and not just for the scan.
        PresetEntry preset { juce::ValueTree() };
        EXPECT_TRUE (preset.loadFromDisk (file).failed());
    }
    // Being refused as a preset does not keep a file out of the index: the wide one still has its
    // location and the CRC of its full contents.
    EXPECT_EQ (s.crcOf (refused[0]), arc (refused[0]));
}

// Opening a pipe for reading waits for a writer: one in the user's folder
// once kept every user preset out of the library for good.
TEST (PresetManager, EntriesOfOtherKindsAreNeverOpenedAndTheMonitorsFirstPassListsEveryPreset)
{
    Store s;
    LogLineRecorder log;
    const auto user = Pathfinder::userDocuments;
    const auto a = s.write (user, "Bass", "A", LumoMode::Bass);
    s.write (user, "Lead", "C", LumoMode::Lead);
    const auto bass = s.presets (user).getChildFile ("Bass");
    // Link targets and other helpers live here, outside the preset folder, so that the monitor
    // does not find them as presets in their own right.
    const auto scratch = s.home.getFolder().getChildFile ("scratch");
    ASSERT_TRUE (scratch.createDirectory());
    // Each entry gets the preset extension and a UUID of its own, so nothing in its name tells it
    // from a preset; only its kind does.
    const auto named = [&bass] (const juce::String& name)
    { return bass.getChildFile (name + "_" + juce::Uuid().toString() + PresetEntry::fileExtension); };
    std::vector<juce::File> others;
    for (const auto& kind : OtherEntryKind::all())
    {
        others.push_back (named (kind.name));
        ASSERT_TRUE (kind.make (others.back(), scratch)) << kind.name;
    }
    // A folder named like a preset is walked as a folder; a link to a
    // preset is read as the preset.
    ASSERT_TRUE (named ("Folder").createDirectory());
    // The preset is written in place to get a proper name, moved away, and replaced by a link of
    // the same name. "B" can then reach the list only through the link.
    const auto linked = s.write (user, "Bass", "B", LumoMode::Bass);
    const auto target = scratch.getChildFile (linked.getFileName());
    ASSERT_TRUE (linked.moveFileTo (target));
    ASSERT_TRUE (OtherEntryKind::link (linked, target.getFullPathName()));

    s.manager->addDefaultLocations();
    ASSERT_TRUE (MessageLoopWait::until ([&] { return log.count ("nuvrapreset files", 0) > 0; }, 30000));
    EXPECT_EQ (s.names (LumoMode::Bass), "A,B");
    EXPECT_EQ (s.names (LumoMode::Lead), "C");
    EXPECT_EQ (s.crcOf (a), arc (a));
    for (const auto& other : others)
    {
        EXPECT_EQ (log.count ("(PresetManager.cpp) -> Attempting to add corrupted file " + other.getFullPathName() +
                              " to the preset library"),
                   1)
            << other.getFileName();
        // Unlike a corrupt regular file, such an entry gets no index record either, since a CRC
        // would require opening it.
        EXPECT_FALSE (s.index.getEntry (getUUIDFromFileName (other.getFileName())).isValid()) << other.getFileName();
    }
}

TEST (PresetManager, ChangedFileReplacesItsEntryAndDeletedFileLeavesAtTheNextPass)
{
    Store s;
    const juce::Uuid uuid;
    const auto file = s.write (Pathfinder::userDocuments, "Chord", "Old", LumoMode::Chords, uuid);
    const auto other = s.write (Pathfinder::userDocuments, "Chord", "Other", LumoMode::Chords);
    s.pass ({ file, other }, [&] { return s.names (LumoMode::Chords) == "Old,Other"; });

    // An instrument copy and an instrument-only preset.
    const juce::URL onDevice ("lumo://S/Presets/Chord/Old_" + uuid.toString() + ".nuvrapreset");
    // The device copy shares the file's UUID, so it becomes a second location in the index and
    // adds no second item to the list.
    s.manager->addUrl (onDevice, uuid, 5, LumoMode::Chords);
    const juce::Uuid deviceOnly;
    s.manager->addUrl (juce::URL ("lumo://S/Presets/Chord/Groove_" + deviceOnly.toString() + ".nuvrapreset"),
                       deviceOnly, 9, LumoMode::Chords);
    // "Groove" stands at the end although it sorts before "Old": addUrl() appends and leaves
    // sorting to a later step.
    EXPECT_EQ (s.names (LumoMode::Chords), "Old,Other,Groove");

    // The file keeps its name (the old name and the UUID); its contents change.
    const auto renamed = file;
    {
        // Loading, renaming and saving in place keeps the UUID and the file name but changes the
        // CRC, which is what an edit by another program looks like.
        PresetEntry changed { juce::ValueTree() };
        ASSERT_TRUE (changed.loadFromDisk (renamed).wasOk());
        changed.setValue (juce::String ("New"), MediaEntry::nameId, true);
        ASSERT_TRUE (changed.saveToDisk (renamed).wasOk());
    }
    other.deleteFile();
    // Only the remaining file is passed. The deleted one has to go through the check for gone
    // files at the start of the pass.
    s.pass ({ renamed }, [&] { return s.names (LumoMode::Chords).contains ("New"); });

    // The new contents replace "Old" instead of standing beside it, and the list is sorted again,
    // which moves "Groove" to the front. It stays without any local file.
    EXPECT_EQ (s.names (LumoMode::Chords), "Groove,New");
    EXPECT_EQ (s.crcOf (renamed), arc (renamed));
    // The deleted file was the entry's only location, so the whole entry goes with it.
    EXPECT_FALSE (s.index.getEntry (getUUIDFromFileName (other.getFileName())).isValid());
    EXPECT_EQ (s.index.getDeviceUrl (uuid, "S").toString (true), onDevice.toString (true));
    // One location is the file and one the device copy: rescanning a file leaves the device's
    // record alone.
    EXPECT_EQ (s.index.getEntry (uuid).getNumChildren(), 2);
}

// The files of the index and the library are looked at on the pool: the
// call drops nothing itself, the answer drops the records of gone files, and
// a pass started meanwhile applies its batches only after that, so a file
// gone at the check and back for the pass stays listed.
TEST (PresetManager, GoneFilesAreLookedAtOnThePoolAndDroppedBeforeTheNextPassApplies)
{
    Store s;
    // A fixed UUID lets the file be written again later under exactly the same name.
    const juce::Uuid back;
    const auto a = s.write (Pathfinder::userDocuments, "Drum", "A", LumoMode::Drums, back);
    const auto b = s.write (Pathfinder::userDocuments, "Drum", "B", LumoMode::Drums);
    s.pass ({ a, b }, [&] { return s.names (LumoMode::Drums) == "A,B"; });

    ASSERT_TRUE (a.deleteFile() && b.deleteFile());
    s.manager->scanForAndRemoveNonexistentFiles();
    // The message loop has not run since the call, so both records must still be there.
    EXPECT_EQ (s.names (LumoMode::Drums), "A,B");
    EXPECT_EQ (s.index.valueTree.getNumChildren(), 2);

    // The file is back before the check's answer can be applied. The check may have seen it as
    // gone or as present, depending on timing, and "A" has to end up listed in both cases.
    s.write (Pathfinder::userDocuments, "Drum", "A", LumoMode::Drums, back);
    s.manager->addFiles ({ a });
    ASSERT_TRUE (MessageLoopWait::until ([&] { return s.names (LumoMode::Drums) == "A"; }, 20000));
    // Running the rest of the queue would bring out a late removal that takes "A" away again after
    // the wait has succeeded.
    ASSERT_TRUE (MessageLoopWait::runPostedMessages (20000));
    EXPECT_EQ (s.names (LumoMode::Drums), "A");
    EXPECT_EQ (s.index.valueTree.getNumChildren(), 1);
    EXPECT_EQ (s.crcOf (a), arc (a));
}

TEST (PresetManager, TheRecordsACheckForGoneFilesLooksAtAreReleasedOnTheMessageThread)
{
    TemporaryHome home;
    juce::ValueTree persistent ("PavonaType"), runtime ("PavonaType");
    MediaLocations index (MediaLocations::PresetLocationsId);
    index.wrapOrCreate (persistent);
    // A single worker makes the order certain: while the blocking job below runs, nothing queued
    // behind it can start.
    juce::ThreadPool pool (1);
    auto manager = std::make_unique<PresetManager> (pool, persistent, runtime);
    // Without the monitor no pass of its own can add files or hold further handles on the record.
    manager->monitor.reset();

    PresetEntry preset (LumoMode::Lead);
    preset.setValue (juce::String ("Held"), MediaEntry::nameId, true);
    const juce::Uuid uuid;
    preset.setValue (uuid.toString(), MediaEntry::uuidId, true);
    const auto file = Pathfinder (Pathfinder::userDocuments, "Common")
                          .getPresetPath (LumoMode::Lead, true)
                          .getChildFile (makeFileNameWithUUID ("Held", PresetEntry::fileExtension, 255, uuid));
    ASSERT_TRUE (preset.saveToDisk (file).wasOk());
    // Into the library without a pass: the check looks at every record
    // while no pass has applied files.
    manager->addToLibrary (file);
    const auto list = manager->library.getPresetList (LumoMode::Lead);
    ASSERT_EQ (list.getNumChildren(), 1);

    /** Tells where the last handle of the record holding it went. */
    struct Marker : juce::ReferenceCountedObject
    {
        explicit Marker (std::atomic<int>& where) : releasedOn (where) {}
        // 1 stands for the message thread and 2 for another thread; 0 means the record is still
        // held somewhere.
        ~Marker() override { releasedOn = juce::MessageManager::existsAndIsCurrentThread() ? 1 : 2; }
        std::atomic<int>& releasedOn;
    };
    std::atomic<int> releasedOn { 0 };
    // The property holds the only counted reference to the marker, so the marker is destroyed
    // exactly when the record's last handle goes.
    list.getChild (0).setProperty ("marker", new Marker (releasedOn), nullptr);

    // The check waits behind a job that ends only once the manager stops,
    // so it finds itself cancelled; meanwhile the record leaves its list.
    MediaManager* const base = manager.get();
    pool.addJob (
        [base]
        {
            while (! base->areScansStopped())
                std::this_thread::yield();
        });
    manager->scanForAndRemoveNonexistentFiles();
    // The records are gathered in a slice of the message loop, which then
    // hands the check to the pool.
    ASSERT_TRUE (MessageLoopWait::runPostedMessages (5000));
    // Copies of a ValueTree share one node, so clearing this non-const handle clears the library's
    // list too. From here on the queued check is what keeps the record alive.
    auto copy = list;
    copy.removeAllChildren (nullptr);
    // Stopping the scans ends the blocking job, and the waiting check then runs cancelled. It must
    // still hand its records back to the message thread for release, and that takes the message
    // loop run below.
    manager.reset();
    ASSERT_TRUE (MessageLoopWait::until ([&] { return releasedOn.load() != 0; }, 20000));
    EXPECT_EQ (releasedOn.load(), 1) << "the record's last handle went on a worker";
}

// A scan lists a preset from its root element and keeps the file's bytes;
// whichever way the preset is first used, it is then exactly the tree that
// reading the whole file gives, built from the bytes the scan read.
TEST (PresetManager, ScannedPresetIsListedFromItsRootAndBuiltWholeOnFirstUse)
{
    Store s;
    // One value for each way a scanned preset is first used; file i is used in the way uses[i]
    // names.
    enum class Use
    {
        findPreset,
        getPreset,
        entry,
        save
    };
    const Use uses[] = { Use::findPreset, Use::getPreset, Use::entry, Use::save };
    std::vector<juce::File> files;
    std::vector<juce::ValueTree> expected;
    std::vector<juce::String> texts;
    for (int i = 0; i < 4; ++i)
    {
        const auto file = s.write (Pathfinder::userDocuments, "Lead", "Lead " + juce::String (i), LumoMode::Lead);
        // Tags and the factory flag are added so that the root carries a list and a boolean
        // besides plain text, all of which the scan has to read with the right type.
        PresetEntry preset { juce::ValueTree() };
        ASSERT_TRUE (preset.loadFromDisk (file).wasOk());
        preset.setTagList ({ "warm", "pad" });
        preset.setValue (true, MediaEntry::factoryId, true);
        ASSERT_TRUE (preset.saveToDisk (file).wasOk());
        files.push_back (file);
        // The text is kept for comparison because the file is overwritten after the scan.
        texts.push_back (file.loadFileAsString());
        PresetEntry loaded { juce::ValueTree() };
        ASSERT_TRUE (loaded.loadFromDisk (file).wasOk());
        expected.push_back (loaded.valueTree);
    }
    // A form the direct reading leaves to the framework's is read whole.
    const auto commented = s.presets (Pathfinder::userDocuments)
                               .getChildFile ("Lead")
                               .getChildFile ("Commented_0123456789abcdef0123456789abcdef.nuvrapreset");
    // Everything up to "?>" is cut from a good preset and a comment and a DOCTYPE are put in
    // front. The UUID is replaced to match the one in the file name, so the file differs from
    // "Lead 0" in identity too.
    ASSERT_TRUE (commented.replaceWithText (
        "<!-- kept by hand -->\r\n<!DOCTYPE PresetEntry>" +
        texts[0]
            .fromFirstOccurrenceOf ("?>", false, false)
            .replace (expected[0][MediaEntry::uuidId].toString(), "0123456789abcdef0123456789abcdef")
            .replace ("name=\"Lead 0\"", "name=\"Commented\"")));
    s.pass ({ files[0], files[1], files[2], files[3], commented },
            [&] { return s.manager->library.getPresetList (LumoMode::Lead).getNumChildren() == 5; });

    const auto list = s.manager->library.getPresetList (LumoMode::Lead);
    // "Commented" sorts before "Lead 0", so it is child 0 and "Lead i" is child i + 1.
    const auto wholeFile = list.getChild (0);
    EXPECT_EQ (wholeFile[MediaEntry::nameId].toString(), "Commented");
    // This form takes the path that reads the whole file at once, so nothing is left to build
    // later and the children are already there.
    EXPECT_FALSE (MediaEntry::isDeferred (wholeFile));
    EXPECT_GT (wholeFile.getNumChildren(), 5);

    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (i);
        // Changed on disk after the scan: the record keeps what was read.
        ASSERT_TRUE (files[(size_t) i].replaceWithText ("<PresetEntry/>"));
        auto node = list.getChild (i + 1);
        ASSERT_TRUE (MediaEntry::isDeferred (node));
        // A deferred record has the root's properties but no children, so code that walks children
        // directly sees an empty preset until something completes it.
        EXPECT_EQ (node.getNumChildren(), 0);
        // equalsWithSameType() also compares the type: a flag read as the text "1" would pass an
        // ordinary comparison with true but not this one.
        for (const auto& id : { MediaEntry::nameId, MediaEntry::uuidId, MediaEntry::tagListId, MediaEntry::factoryId,
                                MediaEntry::readOnlyId, PresetEntry::modeId, MediaEntry::urlId })
            EXPECT_TRUE (node[id].equalsWithSameType (expected[(size_t) i][id])) << id.toString();

        const juce::Uuid uuid (node[MediaEntry::uuidId].toString());
        switch (uses[i])
        {
            case Use::findPreset:
                // The result is the listed node itself, completed in place; a completed copy would
                // fail this comparison.
                EXPECT_EQ (PresetList (list).findPreset (uuid), node);
                break;
            case Use::getPreset:
                EXPECT_EQ (s.manager->library.getPreset (uuid), node);
                break;
            case Use::entry:
                EXPECT_TRUE (PresetEntry (node).getSynthOrKitPatch().isValid());
                break;
            case Use::save:
                // The text is written from a completed copy; saving completes the record.
                EXPECT_EQ (MediaEntry::toFileText (node), MediaEntry::toFileText (expected[(size_t) i]));
                EXPECT_TRUE (MediaEntry::isDeferred (node));
                EXPECT_TRUE (MediaEntry (node).saveToDisk (files[(size_t) i]).wasOk());
                // The file held only an empty root element, so getting the original text back
                // shows that saving wrote from the bytes the scan had kept.
                EXPECT_EQ (files[(size_t) i].loadFileAsString(), texts[(size_t) i]);
                break;
        }
        EXPECT_FALSE (MediaEntry::isDeferred (node));
        // The whole tree must match the one loaded before the scan, whichever way completed it.
        EXPECT_TRUE (PresetFileFuzzTarget::sameTree (node, expected[(size_t) i]));
    }
}

TEST (PresetManager, InstrumentOnlyPresetGetsAPlaceholder)
{
    Store s;
    const juce::Uuid uuid ("0123456789abcdef0123456789abcdef");
    const juce::URL url ("lumo://S/Presets/Bass/Groove_0123456789abcdef0123456789abcdef.nuvrapreset");
    s.manager->addUrl (url, uuid, 77, LumoMode::Bass);
    // A repeated address with another CRC must not add a list item or a location; it only updates
    // the CRC, from 77 to 78.
    s.manager->addUrl (url, uuid, 78, LumoMode::Bass);

    const auto list = s.manager->library.getPresetList (LumoMode::Bass);
    ASSERT_EQ (list.getNumChildren(), 1);
    const auto placeholder = list.getChild (0);
    EXPECT_EQ (placeholder.getProperty (MediaEntry::nameId).toString(), "Groove");
    // The part passed to addUrl() only chooses the list. The placeholder's own mode stays
    // "Invalid", as its contents are not known yet.
    EXPECT_EQ (placeholder.getProperty (PresetEntry::modeId).toString(), "Invalid");
    EXPECT_EQ (placeholder.getProperty (MediaEntry::urlId).toString(), url.toString (true));
    EXPECT_EQ (placeholder.getProperty (MediaEntry::uuidId).toString(), uuid.toString());
    EXPECT_EQ ((int) s.index.getEntry (uuid).getChild (0).getProperty (MediaLocations::crcId), 78);

    // Its sound and records are built when it is used: a default preset's.
    EXPECT_TRUE (MediaEntry::isDeferred (placeholder));
    EXPECT_EQ (placeholder.getNumChildren(), 0);
    // The expected tree is a default preset with the three properties a placeholder takes from the
    // device: URL, name and UUID.
    PresetEntry built (LumoMode::Invalid);
    built.setValue (url.toString (true), MediaEntry::urlId, true);
    built.setValue (juce::String ("Groove"), MediaEntry::nameId, true);
    built.setValue (uuid.toString(), MediaEntry::uuidId, true);
    // Looking the placeholder up completes it in place, so the handle taken earlier is no longer
    // deferred afterwards.
    EXPECT_TRUE (s.manager->library.getPreset (uuid).isEquivalentTo (built.valueTree));
    EXPECT_FALSE (MediaEntry::isDeferred (placeholder));

    // The placeholder survives a pass; a name without "_" is taken whole,
    // one with several up to the last; parameters are no part of it.
    s.manager->removeOldLibraryEntries();
    // With no underscore to cut at, even the extension stays in the name.
    s.manager->addUrl (juce::URL ("lumo://S/Presets/Lead/Plain.nuvrapreset"), juce::Uuid(), 1, LumoMode::Lead);
    // The UUID passed is not the one in the name, which shows that the name is cut at the last
    // underscore and not by matching the UUID.
    s.manager->addUrl (juce::URL ("lumo://S/Presets/Chord/Two_Parts_" + juce::Uuid().toString() + ".nuvrapreset"),
                       juce::Uuid(), 1, LumoMode::Chords);
    // The query holds an underscore and a slash of its own. Splitting the full URL text at its
    // last slash would give "d" instead of "Asked".
    s.manager->addUrl (juce::URL ("lumo://S/Presets/Chord/Asked_x.nuvrapreset?a_b=c/d"), juce::Uuid(), 1,
                       LumoMode::Chords);
    EXPECT_EQ (s.names (LumoMode::Bass), "Groove");
    EXPECT_EQ (s.names (LumoMode::Lead), "Plain.nuvrapreset");
    EXPECT_EQ (s.names (LumoMode::Chords), "Two_Parts,Asked");
}

TEST (PresetManager, PlaceholdersRestoredFromTheIndexAreThoseAddUrlMakes)
{
    // One manager takes the instrument's items one by one through addUrl,
    // the other restores them in blocks; both then sort, as a
    // synchronisation does. Equal names, a UUID twice in a part and once in
    // another, an item a list holds and one without a part.
    Store s;
    juce::ValueTree persistent ("PavonaType"), runtime ("PavonaType");
    MediaLocations otherIndex (MediaLocations::PresetLocationsId);
    otherIndex.wrapOrCreate (persistent);
    // Both managers share the pool but have separate trees, so neither sees what the other adds.
    PresetManager restored (s.pool, persistent, runtime);

    // Zero padding to 32 digits gives a valid UUID text: 1 becomes 31 zeros and a 1. Without
    // letters there is no question of case.
    const auto uuid = [] (int n) { return juce::String::formatted ("%032d", n); };
    const struct
    {
        const char* path;
        int id;
        LumoMode::ModeId part;
    } items[] = {
        { "Bass/Groove", 1, LumoMode::Bass },  { "Bass/alpha 10", 2, LumoMode::Bass },
        { "Bass/Alpha 9", 3, LumoMode::Bass }, { "Bass/Groove", 4, LumoMode::Bass },
        { "Bass/Again", 1, LumoMode::Bass },   { "Lead/Groove", 1, LumoMode::Lead },
        { "Lead/Held", 5, LumoMode::Lead },    { "Chord/Lost", 6, LumoMode::Invalid },
        { "Lead/beta", 7, LumoMode::Lead },    { "Lead/Alpha", 8, LumoMode::Lead },
    };
    const auto urlOf = [&] (size_t i) {
        return juce::URL ("lumo://S/Presets/" + juce::String (items[i].path) + "_" + uuid (items[i].id) +
                          ".nuvrapreset");
    };

    // Both lists already hold a preset of each of two UUIDs.
    for (auto* manager : { s.manager.get(), &restored })
    {
        // The same two items go in through addUrl() on both sides, so the restoring side has to
        // merge into lists that are not empty.
        manager->addUrl (juce::URL ("lumo://S/Presets/Lead/Held_" + uuid (5) + ".nuvrapreset"), juce::Uuid (uuid (5)),
                         1, LumoMode::Lead);
        manager->addUrl (juce::URL ("lumo://S/Presets/Bass/Beta_" + uuid (9) + ".nuvrapreset"), juce::Uuid (uuid (9)),
                         1, LumoMode::Bass);
    }

    std::vector<MediaManager::DeviceItem> restoring;
    for (size_t i = 0; i < std::size (items); ++i)
    {
        s.manager->addUrl (urlOf (i), juce::Uuid (uuid (items[i].id)), 3, items[i].part);
        // The same item in the form the block call takes: UUID and URL as text, and the part.
        restoring.push_back ({ uuid (items[i].id), urlOf (i).toString (true), items[i].part });
    }
    s.manager->sortLibrary();
    const auto split = restoring.begin() + 4;
    // The return value counts what was really added. The first block has four new Bass items.
    EXPECT_EQ (restored.addDevicePlaceholders ({ restoring.begin(), split }), 4u);
    // Of the six left, "Again" repeats UUID 1 in Bass, "Held" is already listed and "Lost" has no
    // part. "Groove" counts although UUID 1 is in Bass, as Lead did not hold it: three in all.
    EXPECT_EQ (restored.addDevicePlaceholders ({ split, restoring.end() }), 3u);

    for (int part = LumoMode::Drums; part <= LumoMode::Lead; ++part)
    {
        const auto expected = s.manager->library.getPresetList ((LumoMode::ModeId) part);
        auto list = restored.library.getPresetList ((LumoMode::ModeId) part);
        // Merged at their places: the sort has nothing left to move.
        const auto unsorted = list.createCopy();
        restored.sortLibrary();
        EXPECT_TRUE (list.isEquivalentTo (unsorted)) << part;
        // Each manager's placeholders share a template of their own until built.
        for (const auto& built : { list, expected })
            for (const auto& child : built)
                MediaEntry::completeDeferred (child);
        // Unlike the names below, this comparison covers the UUIDs, so it also fixes the order of
        // the two items called "Groove".
        EXPECT_TRUE (list.isEquivalentTo (expected)) << part;
    }
    EXPECT_EQ (s.names (LumoMode::Bass), "Alpha 9,alpha 10,Beta,Groove,Groove");
    EXPECT_EQ (s.names (LumoMode::Lead), "Alpha,beta,Groove,Held");
}

TEST (PresetManager, RenameResortsAndOtherChangesDoNot)
{
    Store s;
    const auto one = s.write (Pathfinder::userDocuments, "Bass", "A", LumoMode::Bass);
    const auto two = s.write (Pathfinder::userDocuments, "Bass", "B", LumoMode::Bass);
    s.pass ({ one, two }, [&] { return s.names (LumoMode::Bass) == "A,B"; });

    // The property is set on the tree itself, past the manager, which has to notice the change by
    // listening.
    auto first = s.manager->library.getPresetList (LumoMode::Bass).getChild (0);
    first.setProperty (MediaEntry::descriptionId, "zzz", nullptr);
    EXPECT_EQ (s.names (LumoMode::Bass), "A,B");
    first.setProperty (MediaEntry::nameId, "C", nullptr);
    // The new order is expected without running the message loop, so the resort happens inside
    // setProperty(). An index taken before a rename may therefore point to another preset after
    // it.
    EXPECT_EQ (s.names (LumoMode::Bass), "B,C");
}

TEST (PresetManager, LiveMonitorBringsFilesIntoTheLibrary)
{
    Store s;
    const auto file = s.write (Pathfinder::userDocuments, "Lead", "Live", LumoMode::Lead);
    // The file exists before the monitor starts, so it is the first look at the folders that must
    // find it.
    s.manager->addDefaultLocations();
    ASSERT_TRUE (MessageLoopWait::until ([&] { return s.names (LumoMode::Lead) == "Live"; }, 30000));
    EXPECT_EQ (s.crcOf (file), arc (file));
}

TEST (PresetManager, ManagerGoingAwayWithAScanQueuedDropsIt)
{
    Store s;
    std::vector<juce::File> files;
    for (int i = 0; i < 40; ++i)
        files.push_back (s.write (Pathfinder::userDocuments, "Bass", "P" + juce::String (i), LumoMode::Bass));
    DirectoryContentMonitor::FileSet set (files.begin(), files.end());
    s.manager->addFiles (set);
    // The message loop has not run since addFiles(), so no batch can have been applied. The
    // manager goes while files may still be being read.
    s.manager.reset();
    // Messages posted for the manager can still be queued here and must do nothing now that it is
    // gone. The index stays readable, as the persistent tree owns it.
    EXPECT_TRUE (MessageLoopWait::runPostedMessages (20000));
    EXPECT_EQ (s.index.valueTree.getNumChildren(), 0);
}

TEST (PresetManager, LargePassAppliesBatchesInFileOrderAndARepeatedPassChangesNothing)
{
    Store s;
    std::vector<juce::File> files;
    // Two full batches and part of a third, so results from several jobs have to be put in order.
    for (int i = 0; i < 2 * MediaManager::batchSize + 10; ++i)
        files.push_back (s.write (Pathfinder::userDocuments, "Bass", "P" + juce::String (i), LumoMode::Bass));
    // Two files of one UUID: whichever job reads which, the later in the
    // pass is the one the library holds.
    const juce::Uuid shared;
    files.push_back (s.write (Pathfinder::userDocuments, "Bass", "Dup one", LumoMode::Bass, shared));
    files.push_back (s.write (Pathfinder::userDocuments, "Bass", "Dup two", LumoMode::Bass, shared));
    const DirectoryContentMonitor::FileSet set (files.begin(), files.end());
    juce::String later;
    // The set's own order decides which duplicate is later, so the winner is worked out by walking
    // it, not assumed from the order of writing.
    for (const auto& f : set)
    {
        PresetEntry preset { juce::ValueTree() };
        if (getUUIDFromFileName (f.getFileName()) == shared && preset.loadFromDisk (f).wasOk())
            later = preset.valueTree.getProperty (MediaEntry::nameId).toString();
    }
    ASSERT_TRUE (later.startsWith ("Dup "));

    // The two files of one UUID make one preset and one index entry, hence one less than the
    // number of files.
    const int presets = (int) files.size() - 1;
    // The count alone can be right before the list has been sorted, so the wait also asks that no
    // neighbours are out of order. Equal names are allowed.
    const auto inOrder = [&]
    {
        const auto list = s.manager->library.getPresetList (LumoMode::Bass);
        MediaEntry::Comparator comparator;
        for (int i = 1; i < list.getNumChildren(); ++i)
            if (comparator.compareElements (list.getChild (i - 1), list.getChild (i)) > 0)
                return false;
        return true;
    };
    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE (pass);
        s.manager->scanForAndRemoveNonexistentFiles();
        s.manager->addFiles (set);
        // In the second round the list is already complete and this returns at once; running the
        // posted messages below is then what lets the pass be applied.
        ASSERT_TRUE (MessageLoopWait::until (
            [&] { return s.manager->library.getPresetList (LumoMode::Bass).getNumChildren() == presets && inOrder(); },
            60000));
        ASSERT_TRUE (MessageLoopWait::runPostedMessages (20000));
        const auto list = s.manager->library.getPresetList (LumoMode::Bass);
        EXPECT_EQ (list.getNumChildren(), presets);
        EXPECT_EQ (PresetList (list).findPreset (shared).getProperty (MediaEntry::nameId).toString(), later);
        EXPECT_EQ (s.index.valueTree.getNumChildren(), presets);
        // Both duplicates keep their locations in the index, although the library holds only the
        // later one.
        EXPECT_EQ (s.index.getEntry (shared).getNumChildren(), 2);
        for (const auto& f : { files.front(), files.back() })
            EXPECT_EQ (s.crcOf (f), arc (f));
    }
}

TEST (PresetManager, BatchMergeGivesTheListsOfAddingFileAfterFile)
{
    // Equal names, natural order, a UUID twice in one folder, and a preset
    // whose mode is not its folder's replacing one of another list; the
    // second pass merges into lists that hold the first pass's presets.
    Store s;
    const juce::Uuid twice, moved;
    std::vector<juce::File> first, second;
    // Multiplying and taking the remainder scatters the names, so files are not written in sorted
    // order: i = 1, 2 and 4 give P7, P14 and P5. Each third file is called "Same" instead, in both
    // folders.
    for (int i = 0; i < 40; ++i)
        first.push_back (s.write (Pathfinder::userDocuments, i % 2 == 0 ? "Bass" : "Lead",
                                  i % 3 == 0 ? juce::String ("Same") : "P" + juce::String (i * 7 % 23),
                                  i % 2 == 0 ? LumoMode::Bass : LumoMode::Lead));
    first.push_back (s.write (Pathfinder::userDocuments, "Lead", "Moved", LumoMode::Lead, moved));
    second = first;
    for (int i = 0; i < 30; ++i)
        second.push_back (s.write (Pathfinder::userDocuments, i % 2 == 0 ? "Bass" : "Drums",
                                   i % 4 == 0 ? juce::String ("Same") : "P" + juce::String (i * 5 % 17),
                                   i % 2 == 0 ? LumoMode::Bass : LumoMode::Drums));
    second.push_back (s.write (Pathfinder::userDocuments, "Bass", "Twice a", LumoMode::Bass, twice));
    second.push_back (s.write (Pathfinder::userDocuments, "Bass", "Twice b", LumoMode::Bass, twice));
    // The mode, Lead, names the list where the older preset of this UUID is; the folder, Bass, is
    // where the new one goes.
    second.push_back (s.write (Pathfinder::userDocuments, "Bass", "Moved here", LumoMode::Lead, moved));

    juce::ValueTree persistent ("PavonaType"), runtime ("PavonaType");
    MediaLocations otherIndex (MediaLocations::PresetLocationsId);
    otherIndex.wrapOrCreate (persistent);
    // This manager gets the files one at a time through addToLibrary() and provides the expected
    // lists.
    PresetManager oneByOne (s.pool, persistent, runtime);
    // The URL is listed with the name because many presets are called "Same", and a swap of two of
    // them would not show in the names.
    const auto listed = [] (const PresetManager& m, LumoMode::ModeId part)
    {
        juce::StringArray items;
        for (const auto& p : m.library.getPresetList (part))
            items.add (p.getProperty (MediaEntry::nameId).toString() + "@" +
                       p.getProperty (MediaEntry::urlId).toString());
        return items.joinIntoString ("\n");
    };
    for (const auto* files : { &first, &second })
    {
        const DirectoryContentMonitor::FileSet set (files->begin(), files->end());
        // Every file's location is in the index once its batch is applied.
        s.pass (*files,
                [&]
                {
                    // Locations are added up rather than entries, since files of one UUID share an
                    // entry: the second round has 74 files but only 72 entries.
                    size_t locations = 0;
                    for (const auto& entry : s.index.valueTree)
                        locations += (size_t) entry.getNumChildren();
                    return locations == files->size();
                });
        // Files are added in the set's order, the same order the batches follow, so that the later
        // of two duplicates is the same for both managers. The second round adds the first round's
        // files again, as a full pass does.
        for (const auto& f : set)
            oneByOne.addToLibrary (f);
        for (auto part : { LumoMode::Drums, LumoMode::Bass, LumoMode::Lead })
            EXPECT_EQ (listed (*s.manager, part), listed (oneByOne, part)) << LumoMode::getName (part);
    }
}

TEST (PresetManager, ScanRecordsEachFileUnderItsOwnUrl)
{
    Store s;
    // The folder needs escaping too. Its literal "%20" must be written so that decoding gives
    // "%20" back and not a space.
    const auto folder = s.home.getFolder().getChildFile ("Pre sets#1/Bass %20");
    const juce::Uuid uuid;
    // The UUID can be the same for all names because each file is scanned alone and nothing is
    // applied to the index.
    for (const auto* name : { "Plain", "With space", "odd#?%&+;,=()'!*~_-.", "caf\xC3\xA9 \xE2\x82\xAC" })
    {
        const auto file = folder.getChildFile (juce::String (juce::CharPointer_UTF8 (name)) + "_" + uuid.toString() +
                                               PresetEntry::fileExtension);
        // An empty file is enough, as only the URL of the result is looked at.
        ASSERT_TRUE (file.create().wasOk());
        const auto scanned = s.manager->scanFile (file);
        // The text must equal what juce::URL makes of the file, since locations are matched by
        // their URL, and decoding it must lead back to the same file.
        EXPECT_EQ (scanned.url.toString (true), juce::URL (file).toString (true)) << name;
        EXPECT_EQ (scanned.url.getLocalFile(), file) << name;
    }
}

/** A sample manager on a fresh index in a temporary HOME. */
struct Samples
{
    // Members are initialised in this order, and indexMade relies on it: its comma expression
    // creates the index node after index exists and before samples is given the persistent tree.
    // Moving it below samples would break that.
    TemporaryHome home;
    juce::ValueTree persistent { "PavonaType" };
    MediaLocations index { MediaLocations::SampleLocationsId };
    // The index exists before the manager binds it.
    const bool indexMade = (index.wrapOrCreate (persistent), true);
    juce::ThreadPool pool { 2 };
    SampleManager samples { pool, persistent };
};

TEST (SampleManager, ANewUsersPoolIsWatchedFromTheStart)
{
    Samples s;
    auto& index = s.index; // captured below, which a structured binding cannot be
    auto& samples = s.samples;
    samples.addDefaultLocations();

    // A sample fetched from the instrument lands in a set folder made then.
    const auto set =
        Pathfinder (Pathfinder::userDocuments, "Common").getSamplePath ("User", false).getChildFile ("Kit");
    // The folder is made after watching has begun, so its file is found only if the monitor also
    // follows folders that appear later.
    ASSERT_TRUE (set.createDirectory().wasOk());
    const juce::Uuid uuid;
    ASSERT_TRUE (set.getChildFile ("Kick_" + uuid.toString() + ".wav").replaceWithText ("RIFF....WAVE"));
    EXPECT_TRUE (MessageLoopWait::until ([&] { return index.getEntry (uuid).getNumChildren() == 1; }, 30000));
}

TEST (SampleManager, RecordsSampleLocationsWithoutReadingThem)
{
    Samples s;
    auto& index = s.index;
    auto& samples = s.samples;
    LogLineRecorder log;

    const auto pool1 = Pathfinder (Pathfinder::userDocuments, "Common").getSamplePath ("Kit", true);
    const juce::Uuid u1, u2;
    // The two extensions differ only in case, and the checks below show that they are recorded
    // differently.
    const auto wav = pool1.getChildFile ("Kick_" + u1.toString() + ".wav");
    const auto upper = pool1.getChildFile ("Snare_" + u2.toString() + ".WAV");
    // The name has no UUID, so there is nothing to file it under and it is only logged.
    const auto plain = pool1.getChildFile ("Plain.wav");
    for (const auto& f : { wav, upper, plain })
        f.replaceWithText ("RIFF....WAVE");
    // A pipe is no sample: the engine would wait on it for a writer.
    const auto pipe = pool1.getChildFile ("Pipe_" + juce::Uuid().toString() + ".wav");
    ASSERT_TRUE (OtherEntryKind::fifo (pipe));

    DirectoryContentMonitor::FileSet set { wav, upper, plain, pipe };
    samples.addFiles (set);
    // Nothing waits for the index itself: the pipe's log line is taken as the sign that the batch
    // has been handled.
    ASSERT_TRUE (MessageLoopWait::until (
        [&] {
            return log.count ("Attempting to add corrupted file " + pipe.getFullPathName() + " to the .wav locations",
                              0) == 1;
        },
        20000));
    // Four files were passed, but the plain one has no UUID and the pipe is refused.
    EXPECT_EQ (index.valueTree.getNumChildren(), 2);
    // 0 is recorded for a ".wav" file, whose contents are not read during the scan. The ".WAV"
    // file below gets its real CRC.
    EXPECT_EQ ((int) index.getEntry (u1).getChild (0).getProperty (MediaLocations::crcId), 0);
    EXPECT_EQ ((int) index.getEntry (u2).getChild (0).getProperty (MediaLocations::crcId), arc (upper));
    // The two spaces before "locations" are part of the logged text and must both stay in the
    // expected string.
    EXPECT_EQ (log.count ("Attempting to add " + plain.getFullPathName() + ", which has no UUID, to the  locations"),
               1);

    // Samples belong to no part, so Invalid is passed. The device copy joins the local file under
    // the same UUID as a second location.
    samples.addUrl (juce::URL ("lumo://S/SamplePools/User/Kit/Kick_" + u1.toString() + ".wav"), u1, 12,
                    LumoMode::Invalid);
    EXPECT_EQ (index.getEntry (u1).getNumChildren(), 2);
}
} // namespace
