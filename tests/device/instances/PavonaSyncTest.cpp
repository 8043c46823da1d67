// The synchronisation of the libraries and location indexes with the
// instrument's file system, against the simulated instrument over a
// pseudo-terminal: the device instance finds it as ttyACM0 in the temporary
// HOME's device folder.

#include "content/library/PresetLibrary.h"
#include "content/library/SongLibrary.h"
#include "support/MessageLoopWait.h"
#include "support/SimulatedInstrumentRig.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

namespace
{
const juce::String& serial = SimulatedInstrumentRig::serial;
const juce::String otherSerial ("PV29999999");
const juce::String logPrefix ("(PavonaDeviceInstance) -> ");

std::string uuidText (int n)
{
    return juce::String::formatted ("%032d", n).toStdString();
}

std::string fileName (const std::string& stem, int n, const std::string& extension)
{
    return stem + "_" + uuidText (n) + extension;
}

/** One file the instrument holds, and where the synchronisation files it. */
struct InstrumentFile
{
    std::string folder, name;
    enum Kind
    {
        preset,
        song,
        sample,
        ignored
    } kind;
    /** The number in its UUID; 0 for names without one. */
    int id = 0;
};

/** The instrument's content. It has no "User" pool. */
const std::vector<InstrumentFile>& instrumentFiles()
{
    static const std::vector<InstrumentFile> files {
        { "/Presets/Drum", fileName ("KickKit", 1, ".nuvrapreset"), InstrumentFile::preset, 1 },
        { "/Presets/Bass", fileName ("DeepBass", 2, ".nuvrapreset"), InstrumentFile::preset, 2 },
        { "/Presets/Bass", "._" + fileName ("DeepBass", 2, ".nuvrapreset"), InstrumentFile::ignored },
        { "/Presets/Bass", "notes.txt", InstrumentFile::ignored },
        { "/Presets/Chord", fileName ("WarmPad", 3, ".nuvrapreset"), InstrumentFile::preset, 3 },
        { "/Presets/Lead", fileName ("Glass", 4, ".nuvrapreset"), InstrumentFile::preset, 4 },
        { "/Songs", fileName ("FirstSong", 5, ".nuvrasong"), InstrumentFile::song, 5 },
        { "/Songs", "DefaultSavedSong.nuvrasong", InstrumentFile::ignored },
        // A sample in the song folder is still a sample.
        { "/Songs", fileName ("Stray", 6, ".wav"), InstrumentFile::sample, 6 },
        { "/SamplePools/Factory/Kit1", fileName ("Snare", 7, ".wav"), InstrumentFile::sample, 7 },
        { "/SamplePools/Factory/Kit1", "._x.wav", InstrumentFile::ignored },
        // Files lying in a pool and folders below a sample set are not read.
        { "/SamplePools/Factory", fileName ("Loose", 8, ".wav"), InstrumentFile::ignored },
        { "/SamplePools/Factory/Kit1/Deeper", fileName ("Deep", 9, ".wav"), InstrumentFile::ignored },
    };
    return files;
}

juce::String urlOf (const InstrumentFile& file)
{
    return "lumo://" + serial + juce::String (file.folder) + "/" + file.name;
}

std::vector<uint8_t> contentOf (const InstrumentFile& file)
{
    return { (uint8_t) file.name.size(), (uint8_t) file.folder.size(), 0x5A };
}

/** Stored counters and flags against the instrument's counters. */
struct SyncRow
{
    const char* name;
    /** Counters stored for the instrument (song, preset, sample pool); none: never seen. */
    std::optional<std::array<int, 3>> stored;
    bool skipPresetScan;
    std::array<uint32_t, 3> instrumentCounters;
    /** What the synchronisation logs, in order: listings, skips, stores,
        and that it is over, once, after all of them. */
    juce::StringArray events;
    /** Counters stored afterwards. */
    std::array<int, 3> storedAfter;
    bool presetsInLibrary;
};

const SyncRow rows[] = {
    { "Unchanged",
      std::array<int, 3> { 3, 5, 7 },
      false,
      { 3, 5, 7 },
      { "synchronisation with PV20000001 finished" },
      { 3, 5, 7 },
      true },
    { "PresetsChanged",
      std::array<int, 3> { 3, 4, 7 },
      false,
      { 3, 5, 7 },
      { "file listing for /Presets/Drum", "file listing for /Presets/Bass", "file listing for /Presets/Chord",
        "file listing for /Presets/Lead", "Storing preset directory counter: 5 for device PV20000001",
        "synchronisation with PV20000001 finished" },
      { 3, 5, 7 },
      true },
    { "PresetsChangedByThisApplication",
      std::array<int, 3> { 3, 4, 7 },
      true,
      { 3, 5, 7 },
      { "skipping preset scan", "synchronisation with PV20000001 finished" },
      { 3, 5, 7 },
      false },
    // A first-seen instrument is listed whatever it reports, FFFFFFFF too.
    // Three chains share the queue, a few folders asked for ahead; the
    // counters are stored once the last listing of all is in, never while a
    // folder is still to be listed.
    { "NewInstrument",
      std::nullopt,
      false,
      { 3, 5, 0xFFFFFFFF },
      { "file listing for /Songs", "file listing for /Presets/Drum", "file listing for /Presets/Bass",
        "file listing for /Presets/Chord", "file listing for /SamplePools",
        "Firware didn't list the User sample pool as existing. Here's the listing:", "file listing for /Presets/Lead",
        "file listing for /SamplePools/Factory", "file listing for /SamplePools/Factory/Kit1",
        "Storing song directory counter: 3 for device PV20000001",
        "Storing preset directory counter: 5 for device PV20000001",
        "Storing sample pool directory counter: -1 for device PV20000001", "synchronisation with PV20000001 finished" },
      { 3, 5, -1 },
      true },
};

void PrintTo (const SyncRow& row, std::ostream* os)
{
    *os << row.name;
}
} // namespace

namespace juce
{
// Readable failures.
void PrintTo (const StringArray& strings, std::ostream* os)
{
    *os << "[" << strings.joinIntoString (", ") << "]";
}
} // namespace juce

namespace
{
struct PavonaSyncTest : ::testing::Test, SimulatedInstrumentRig
{
    void SetUp() override
    {
        for (const auto& file : instrumentFiles())
        {
            files.addFolder (file.folder);
            files.addFile (file.folder, file.name, contentOf (file));
        }
        ASSERT_TRUE (prepareInstrumentAndDevice());
    }

    void setInstrumentCounters (const std::array<uint32_t, 3>& counters)
    {
        files.setCounter (SimulatedFileSystem::songCounterParameter, counters[0]);
        files.setCounter (SimulatedFileSystem::presetCounterParameter, counters[1]);
        files.setCounter (SimulatedFileSystem::samplePoolCounterParameter, counters[2]);
    }

    /** What an earlier synchronisation stored, plus a location of another
        instrument that none of this one's may touch. */
    void storeIndexAndCounters (const std::array<int, 3>& counters)
    {
        for (const auto& file : instrumentFiles())
            if (auto* index = indexOf (file.kind))
                index->addOrUpdateEntry (juce::Uuid (uuidText (file.id)), juce::URL (urlOf (file)),
                                         SimulatedFileSystem::crcOf (contentOf (file)));
        device->presetLocations.addOrUpdateEntry (
            juce::Uuid (uuidText (20)),
            juce::URL ("lumo://" + otherSerial + "/Presets/Bass/" + fileName ("Other", 20, ".nuvrapreset")), 0x1234);
        auto& dc = device->directoryCounters;
        dc.addOrSetDeviceDirCounter (serial, DirectoryCounters::songDirId, counters[0]);
        dc.addOrSetDeviceDirCounter (serial, DirectoryCounters::presetDirId, counters[1]);
        dc.addOrSetDeviceDirCounter (serial, DirectoryCounters::samplePoolDirId, counters[2]);
    }

    MediaLocations* indexOf (InstrumentFile::Kind kind)
    {
        switch (kind)
        {
            case InstrumentFile::preset:
                return &device->presetLocations;
            case InstrumentFile::song:
                return &device->songLocations;
            case InstrumentFile::sample:
                return &device->sampleLocations;
            default:
                return nullptr;
        }
    }

    /** The instrument URLs of this serial number in an index. */
    static juce::StringArray deviceUrls (const MediaLocations& index, const juce::String& serialNumber = serial)
    {
        juce::StringArray urls;
        index.forEachLocation (
            [&] (const juce::Uuid&, const juce::URL& url, juce::uint16)
            {
                if (url.toString (false).startsWith ("lumo://" + serialNumber + "/"))
                    urls.add (url.toString (false));
            });
        urls.sort (false);
        return urls;
    }

    static juce::StringArray expectedUrls (InstrumentFile::Kind kind)
    {
        juce::StringArray urls;
        for (const auto& file : instrumentFiles())
            if (file.kind == kind)
                urls.add (urlOf (file));
        urls.sort (false);
        return urls;
    }

    /** The names of a library's entries for the instrument's files (the
        factory content is there too). */
    static juce::String instrumentEntryNames (const juce::ValueTree& list)
    {
        juce::StringArray names;
        for (const auto& entry : list)
            if (entry.getProperty (MediaEntry::urlId).toString().startsWith ("lumo://"))
                names.add (entry.getProperty (MediaEntry::nameId).toString());
        return names.joinIntoString (", ");
    }

    juce::String presetNames (LumoMode::ModeId part) const
    {
        return instrumentEntryNames (device->presetManager->library.getPresetList (part));
    }

    juce::String songNames() const { return instrumentEntryNames (device->songManager->library.valueTree); }

    /** The synchronisation's log lines that tell what it did, without the
        listing text some of them carry. */
    juce::StringArray syncEvents()
    {
        juce::StringArray events;
        for (const auto& line : log.matching (logPrefix))
        {
            const auto text =
                line.fromFirstOccurrenceOf (logPrefix, false, false).upToFirstOccurrenceOf ("\n", false, false);
            for (const auto* start :
                 { "file listing for ", "Storing ", "skipping ", "Firware", "synchronisation with " })
                if (text.startsWith (start))
                    events.add (text);
        }
        return events;
    }

    juce::StringArray listedFolders()
    {
        juce::StringArray folders;
        for (const auto& line : log.matching (logPrefix + "file listing for "))
            folders.add (line.fromFirstOccurrenceOf (logPrefix + "file listing for ", false, false));
        return folders;
    }

    bool allCountersHandled()
    {
        return log.count (logPrefix + "got sample pool dir write counter: ") >= 1 &&
               log.count (logPrefix + "got preset dir write counter: ") >= 1 &&
               log.count (logPrefix + "got song dir write counter: ") >= 1;
    }

    /** The lines that end a synchronisation with the instrument. */
    juce::StringArray endLines()
    {
        juce::StringArray ends;
        for (const auto& event : syncEvents())
            if (event.startsWith ("synchronisation with " + serial + " "))
                ends.add (event);
        return ends;
    }

    static void settle (int ms) { MessageLoopWait::pumpFor (ms); }
};

struct PavonaSyncRowsTest : PavonaSyncTest, ::testing::WithParamInterface<SyncRow>
{
};
} // namespace

TEST_P (PavonaSyncRowsTest, StoredCountersAgainstTheInstrumentsDecideWhatIsListed)
{
    const auto& row = GetParam();
    setInstrumentCounters (row.instrumentCounters);
    if (row.stored)
        storeIndexAndCounters (*row.stored);
    // A preset the instrument no longer holds: dropped when presets are relisted.
    const juce::URL gone ("lumo://" + serial + "/Presets/Lead/" + fileName ("Gone", 30, ".nuvrapreset"));
    device->presetLocations.addOrUpdateEntry (juce::Uuid (uuidText (30)), gone, 1);
    if (row.skipPresetScan)
        device->directoryCounters.setSkipPresetDirScan (serial, true);

    device->start();
    ASSERT_TRUE (MessageLoopWait::until ([&] { return allCountersHandled(); }, 30000)) << log.text();
    ASSERT_TRUE (MessageLoopWait::until ([&] { return syncEvents().size() >= row.events.size(); }, 30000))
        << log.text();
    // Nothing else follows.
    settle (1500);
    EXPECT_EQ (syncEvents(), row.events) << log.text();
    const auto listed = listedFolders();

    const auto child = device->directoryCounters.getDeviceChild (serial);
    ASSERT_TRUE (child.isValid());
    EXPECT_EQ ((int) child[DirectoryCounters::songDirId], row.storedAfter[0]);
    EXPECT_EQ ((int) child[DirectoryCounters::presetDirId], row.storedAfter[1]);
    EXPECT_EQ ((int) child[DirectoryCounters::samplePoolDirId], row.storedAfter[2]);
    EXPECT_FALSE ((bool) child[DirectoryCounters::skipPresetDirScanId]);
    int children = 0;
    for (const auto& c : device->directoryCounters.valueTree)
        children += c.hasType (DirectoryCounters::DeviceDirectoryCountersId) ? 1 : 0;
    EXPECT_EQ (children, 1);

    // The instrument's songs and presets are in the libraries, excluded names
    // nowhere; its samples in the sample index.
    EXPECT_EQ (songNames(), "FirstSong");
    const bool presetsListed = listed.contains ("/Presets/Drum");
    if (row.presetsInLibrary)
    {
        EXPECT_EQ (presetNames (LumoMode::Drums), "KickKit");
        EXPECT_EQ (presetNames (LumoMode::Bass), "DeepBass");
        EXPECT_EQ (presetNames (LumoMode::Chords), "WarmPad");
        // A stored location the instrument lost comes back until presets are relisted.
        EXPECT_EQ (presetNames (LumoMode::Lead), presetsListed ? "Glass" : "Glass, Gone");
    }
    else
    {
        for (int part = LumoMode::Drums; part <= LumoMode::Lead; ++part)
            EXPECT_TRUE (presetNames ((LumoMode::ModeId) part).isEmpty()) << part;
    }

    auto presets = expectedUrls (InstrumentFile::preset);
    if (! presetsListed)
        presets.add (gone.toString (false));
    presets.sort (false);
    EXPECT_EQ (deviceUrls (device->presetLocations), presets);
    EXPECT_EQ (deviceUrls (device->songLocations), expectedUrls (InstrumentFile::song));
    EXPECT_EQ (deviceUrls (device->sampleLocations), expectedUrls (InstrumentFile::sample));
    if (row.stored)
    {
        EXPECT_EQ (deviceUrls (device->presetLocations, otherSerial).size(), 1)
            << "another instrument's location stays";
    }

    // Each location carries the CRC-16 the listing reports.
    for (const auto& file : instrumentFiles())
    {
        if (auto* index = indexOf (file.kind))
        {
            EXPECT_EQ ((int) index->getEntry (juce::Uuid (uuidText (file.id))).getChild (0)[MediaLocations::crcId],
                       (int) SimulatedFileSystem::crcOf (contentOf (file)))
                << file.name;
        }
    }

    // The missing "User" pool is made only when the pools were listed.
    EXPECT_EQ (files.hasFolder ("/SamplePools/User"), listed.contains ("/SamplePools"));
}

INSTANTIATE_TEST_SUITE_P (Rows, PavonaSyncRowsTest, ::testing::ValuesIn (rows),
                          [] (const ::testing::TestParamInfo<SyncRow>& info) { return std::string (info.param.name); });

TEST_F (PavonaSyncTest, WithoutASerialNumberNothingIsRemovedListedOrStored)
{
    instrument.setSerialNumber ("");
    setInstrumentCounters ({ 3, 5, 7 });
    storeIndexAndCounters ({ 1, 1, 1 });
    const auto before = deviceUrls (device->presetLocations);
    const auto countersBefore = device->directoryCounters.valueTree.createCopy();

    device->start();
    ASSERT_TRUE (MessageLoopWait::until (
        [&]
        {
            for (const auto& r : instrument.getDistinctRequests())
                if (r.type() == SimulatedInstrument::typeGet && r.group() == 1 && r.parameter() == 6)
                    return true;
            return false;
        },
        30000));
    settle (1000);
    EXPECT_EQ (log.count ("Requesting"), 0) << "no counter is asked for";

    // Counters written as the link writes them reach handlers that find no
    // instrument to file them under.
    LumoDeviceProperties link (LumoDeviceProperties::LumoDevicePropertiesId);
    link.wrap (device->runtimeDeviceTree);
    link.setValue (9, LumoDeviceProperties::PresetDirWriteCounterPropertyId, false);
    link.setValue (9, LumoDeviceProperties::SongDirWriteCounterPropertyId, false);
    ASSERT_TRUE (MessageLoopWait::until (
        [&] { return log.count ("no instrument serial number: the song counter is ignored") == 1; }, 10000))
        << log.text();
    settle (1000);

    EXPECT_TRUE (listedFolders().isEmpty());
    EXPECT_EQ (deviceUrls (device->presetLocations), before);
    EXPECT_TRUE (device->directoryCounters.valueTree.isEquivalentTo (countersBefore));
}

TEST_F (PavonaSyncTest, AForcedRescanListsEveryFolderOfTheConnectedInstrumentAgain)
{
    setInstrumentCounters ({ 3, 5, 7 });
    storeIndexAndCounters ({ 3, 5, 7 });
    device->presetLocations.addOrUpdateEntry (
        juce::Uuid (uuidText (30)),
        juce::URL ("lumo://" + serial + "/Presets/Lead/" + fileName ("Gone", 30, ".nuvrapreset")), 1);
    files.addFolder ("/SamplePools/User");
    device->start();
    ASSERT_TRUE (MessageLoopWait::until ([&] { return allCountersHandled(); }, 30000)) << log.text();
    settle (500);
    ASSERT_TRUE (listedFolders().isEmpty());

    // As the settings screen's scan command writes it: true, announced even
    // when unchanged.
    DirectoryCounters counters;
    counters.wrap (device->persistentDeviceTree);
    auto child = counters.getDeviceChild (serial);
    child.setProperty (DirectoryCounters::forceDirScanId, true, nullptr);
    child.sendPropertyChangeMessage (DirectoryCounters::forceDirScanId);

    const juce::StringArray expected {
        "/Songs",       "/Presets/Drum",        "/Presets/Bass",     "/Presets/Chord",           "/Presets/Lead",
        "/SamplePools", "/SamplePools/Factory", "/SamplePools/User", "/SamplePools/Factory/Kit1"
    };
    ASSERT_TRUE (MessageLoopWait::until ([&] { return listedFolders().size() >= expected.size(); }, 30000))
        << log.text();
    settle (1000);
    EXPECT_EQ (listedFolders(), expected);
    EXPECT_EQ (deviceUrls (device->presetLocations), expectedUrls (InstrumentFile::preset))
        << "the lost preset is gone";
    EXPECT_EQ (deviceUrls (device->sampleLocations), expectedUrls (InstrumentFile::sample));
    EXPECT_EQ (deviceUrls (device->presetLocations, otherSerial).size(), 1);
    EXPECT_EQ (log.count (logPrefix + "Storing"), 0) << "no counter was pending";
}

namespace
{
/** A preset folder whose listing never comes, the part whose presets it
    holds, and the folders listed all the same. */
struct LostListingRow
{
    const char* name;
    const char* folder;
    LumoMode::ModeId part;
    juce::StringArray listed;
};

const LostListingRow lostListingRows[] = {
    { "NotTheLast", "/Presets/Bass", LumoMode::Bass, { "/Presets/Drum", "/Presets/Chord", "/Presets/Lead" } },
    // Nothing comes after it that could show it missing.
    { "TheLastFolder", "/Presets/Lead", LumoMode::Lead, { "/Presets/Drum", "/Presets/Bass", "/Presets/Chord" } },
};

void PrintTo (const LostListingRow& row, std::ostream* os)
{
    *os << row.name;
}

struct PavonaLostListingTest : PavonaSyncTest, ::testing::WithParamInterface<LostListingRow>
{
};
} // namespace

TEST_P (PavonaLostListingTest, AListingThatNeverComesIsNotWaitedForAndKeepsTheCountersFromBeingStored)
{
    const auto& row = GetParam();
    setInstrumentCounters ({ 3, 5, 7 });
    storeIndexAndCounters ({ 3, 4, 7 });
    // An announced length past the link's limit: the link drops the transfer,
    // and no listing of the folder ever arrives.
    files.setRawListing (row.folder, std::vector<uint8_t> ((size_t) Comm::maxLengthPrefixedPullBytes + 1, 'x'));

    device->start();
    // Generous: the sanitizer build on a busy machine lists slowly.
    ASSERT_TRUE (MessageLoopWait::until ([&] { return endLines().size() > 0; }, 90000)) << log.text();
    settle (1500);

    EXPECT_EQ (listedFolders(), row.listed);
    EXPECT_EQ (log.count (logPrefix + "no listing came for " + row.folder + "; the directory counters are not stored"),
               1)
        << log.text();
    EXPECT_EQ (log.count (logPrefix + "Storing"), 0);
    // The next connection lists the presets again.
    EXPECT_EQ ((int) device->directoryCounters.getDeviceChild (serial)[DirectoryCounters::presetDirId], 4);
    EXPECT_FALSE (device->isSynchronising());
    for (int part = LumoMode::Drums; part <= LumoMode::Lead; ++part)
        EXPECT_EQ (presetNames ((LumoMode::ModeId) part).isEmpty(), part == row.part) << part;
    EXPECT_EQ (endLines(),
               juce::StringArray ("synchronisation with PV20000001 ended unfinished; missing: the listing of " +
                                  juce::String (row.folder)))
        << log.text();
}

INSTANTIATE_TEST_SUITE_P (Rows, PavonaLostListingTest, ::testing::ValuesIn (lostListingRows),
                          [] (const ::testing::TestParamInfo<LostListingRow>& info)
                          { return std::string (info.param.name); });

TEST_F (PavonaSyncTest, CountersTheInstrumentRefusesEndTheSynchronisationUnfinishedOnceTheRestIsDone)
{
    // A new instrument that answers only its preset counter: the presets are
    // listed and stored, and the end says which counters never came.
    setInstrumentCounters ({ 3, 5, 7 });
    for (const auto parameter :
         { SimulatedFileSystem::songCounterParameter, SimulatedFileSystem::samplePoolCounterParameter })
        instrument.scriptAckError (SimulatedInstrument::typeGet, SimulatedFileSystem::stateGroup, parameter,
                                   SimulatedInstrument::errorInvalidParameterId, 1000);

    device->start();
    const juce::String end ("synchronisation with PV20000001 ended unfinished; missing: the song directory counter, "
                            "the sample pool directory counter");
    ASSERT_TRUE (MessageLoopWait::until ([&] { return syncEvents().contains (end); }, 60000)) << log.text();
    settle (1500);
    const auto events = syncEvents();
    EXPECT_EQ (events.indexOf (end), events.size() - 1) << "once, after the rest: " << log.text();
    EXPECT_EQ (events.indexOf ("Storing preset directory counter: 5 for device PV20000001"), events.size() - 2)
        << log.text();
    EXPECT_FALSE (events.contains ("synchronisation with PV20000001 finished")) << log.text();
    EXPECT_EQ (presetNames (LumoMode::Lead), "Glass");
    EXPECT_FALSE (device->isSynchronising());
}

TEST_F (PavonaSyncTest, RepliesTakeEffectInTheOrderTheyCameWhileTheMessageThreadIsBusy)
{
    // The sample pool counter is answered late, so the song counter has been
    // handled (its listing queued behind) when it comes; then the message
    // thread is held up as that reply lands, until the song listing's reply,
    // the next on the wire, waits in its queue too. The counter came first
    // and must be handled first: otherwise the sample pool relisting, begun
    // after the song listing was added, drops the sample that listing found,
    // and the song counter is stored while the presets are still to be listed.
    setInstrumentCounters ({ 3, 5, 0xFFFFFFFF });
    // Each wait is on what it waits for, not on time: the instrument holds the
    // sample pool counter's answer until the song counter has been handled.
    auto songCounterHandled = std::make_shared<std::atomic<bool>> (false);
    auto handleSongCounter = device->deviceProperties.onSongDirWriteCounter;
    device->deviceProperties.onSongDirWriteCounter = [songCounterHandled, handleSongCounter] (int counter)
    {
        handleSongCounter (counter);
        *songCounterHandled = true;
    };
    instrument.setHandler (
        SimulatedInstrument::typeGet, SimulatedFileSystem::stateGroup, SimulatedFileSystem::samplePoolCounterParameter,
        [songCounterHandled] (SimulatedInstrument& self, const SimulatedInstrument::Request& r)
        {
            const auto until = juce::Time::getMillisecondCounterHiRes() + 10000.0;
            while (! songCounterHandled->load() && juce::Time::getMillisecondCounterHiRes() < until)
                std::this_thread::yield();
            self.sendGetReply (r, SimulatedFileSystem::stateGroup, SimulatedFileSystem::samplePoolCounterParameter,
                               { 0xFF, 0xFF, 0xFF, 0xFF });
        });

    // The message thread, handling that answer, is held until the song
    // listing's answer has been taken in by the link and its write posted:
    // an event queued on the link's event thread behind the one that took it
    // in runs only once that one has ended.
    std::atomic<bool> heldUntilTheListingWasPosted { false };
    auto handleCounter = device->deviceProperties.onSamplePoolDirWriteCounter;
    device->deviceProperties.onSamplePoolDirWriteCounter =
        [this, handleCounter, &heldUntilTheListingWasPosted] (int counter)
    {
        const auto until = juce::Time::getMillisecondCounterHiRes() + 10000.0;
        while (log.count ("this /Songs file listing contains a .wav") == 0 &&
               juce::Time::getMillisecondCounterHiRes() < until)
            std::this_thread::yield();
        auto posted = std::make_shared<std::atomic<bool>> (false);
        device->comm->queueCommsEvent ([posted] { *posted = true; });
        while (! posted->load() && juce::Time::getMillisecondCounterHiRes() < until)
            std::this_thread::yield();
        heldUntilTheListingWasPosted = posted->load();
        handleCounter (counter);
    };

    device->start();
    ASSERT_TRUE (MessageLoopWait::until ([&] { return allCountersHandled() && ! device->isSynchronising(); }, 30000))
        << log.text();
    settle (500);
    EXPECT_TRUE (heldUntilTheListingWasPosted.load());
    EXPECT_EQ (deviceUrls (device->sampleLocations), expectedUrls (InstrumentFile::sample)) << log.text();
    const auto events = syncEvents();
    EXPECT_GT (events.indexOf ("Storing song directory counter: 3 for device PV20000001"),
               events.indexOf ("file listing for /Presets/Lead"))
        << log.text();
    EXPECT_EQ (events.size(), 13) << log.text();
}

namespace
{
/** What happens to the trees between two connections of the instrument. */
struct ReconnectionRow
{
    const char* name;
    /** The first connection lists the presets (their stored counter is
        another), instead of restoring them from the index. */
    bool presetsListedFirst;
    std::function<void (PavonaDeviceInstance&)> change;
    juce::String drums, chords, songs;
};

void removeEntryNamed (juce::ValueTree list, const juce::String& name)
{
    list.removeChild (list.getChildWithProperty (MediaEntry::nameId, name), nullptr);
}

const ReconnectionRow reconnectionRows[] = {
    { "NothingChanged", false, [] (PavonaDeviceInstance&) {}, "KickKit", "WarmPad", "FirstSong" },
    { "APresetLeftTheLibrary", false,
      [] (PavonaDeviceInstance& d)
      { removeEntryNamed (d.presetManager->library.getPresetList (LumoMode::Drums), "KickKit"); },
      "KickKit", "WarmPad", "FirstSong" },
    { "AListedPresetLeftTheLibrary", true,
      [] (PavonaDeviceInstance& d)
      { removeEntryNamed (d.presetManager->library.getPresetList (LumoMode::Drums), "KickKit"); },
      "KickKit", "WarmPad", "FirstSong" },
    { "ASongLeftTheLibrary", true,
      [] (PavonaDeviceInstance& d) { removeEntryNamed (d.songManager->library.valueTree, "FirstSong"); }, "KickKit",
      "WarmPad", "FirstSong" },
    { "TheIndexTookALocationOfTheInstrument", false,
      [] (PavonaDeviceInstance& d)
      {
          d.presetLocations.addOrUpdateEntry (
              juce::Uuid (uuidText (40)),
              juce::URL ("lumo://" + serial + "/Presets/Chord/" + fileName ("Extra", 40, ".nuvrapreset")), 1);
      },
      "KickKit", "Extra, WarmPad", "FirstSong" },
};

void PrintTo (const ReconnectionRow& row, std::ostream* os)
{
    *os << row.name;
}

struct PavonaReconnectionTest : PavonaSyncTest, ::testing::WithParamInterface<ReconnectionRow>
{
};
} // namespace

// A reconnection whose counters are unchanged finds the libraries holding
// every instrument item already; whatever left them since, or came into the
// index, is restored all the same.
TEST_P (PavonaReconnectionTest, UnchangedCountersBringBackWhatTheLibrariesLack)
{
    const auto& row = GetParam();
    setInstrumentCounters ({ 3, 5, 7 });
    storeIndexAndCounters ({ 3, row.presetsListedFirst ? 4 : 5, 7 });

    device->start();
    ASSERT_TRUE (MessageLoopWait::until ([&] { return allCountersHandled() && ! device->isSynchronising(); }, 30000))
        << log.text();
    settle (500);
    ASSERT_EQ (presetNames (LumoMode::Drums), "KickKit");
    ASSERT_EQ (songNames(), "FirstSong");
    ASSERT_EQ (listedFolders().contains ("/Presets/Drum"), row.presetsListedFirst);

    row.change (*device);
    device->stop();
    const auto comms = device->runtimeDeviceTree.getChildWithName (CommProperties::CommPropertiesId);
    ASSERT_TRUE (MessageLoopWait::until (
        [&] { return comms[CommProperties::HardwareSerialNumberId].toString() != serial; }, 30000));
    const auto handledBefore = log.count (logPrefix + "got sample pool dir write counter: ");
    device->start();
    ASSERT_TRUE (MessageLoopWait::until (
        [&]
        {
            return log.count (logPrefix + "got sample pool dir write counter: ") > handledBefore &&
                   ! device->isSynchronising();
        },
        30000))
        << log.text();
    settle (500);

    EXPECT_EQ (presetNames (LumoMode::Drums), row.drums);
    EXPECT_EQ (presetNames (LumoMode::Bass), "DeepBass");
    EXPECT_EQ (presetNames (LumoMode::Chords), row.chords);
    EXPECT_EQ (songNames(), row.songs);
    EXPECT_EQ (listedFolders().contains ("/Presets/Drum"), row.presetsListedFirst) << "nothing listed again";
}

INSTANTIATE_TEST_SUITE_P (Rows, PavonaReconnectionTest, ::testing::ValuesIn (reconnectionRows),
                          [] (const ::testing::TestParamInfo<ReconnectionRow>& info)
                          { return std::string (info.param.name); });

namespace
{
/** Calls a function once, when the link's record says the instrument is no
    longer connected. */
struct DisconnectionWatch : juce::ValueTree::Listener
{
    DisconnectionWatch (const juce::ValueTree& commTree, std::function<void()> f)
        : tree (commTree), then (std::move (f))
    {
        tree.addListener (this);
    }
    ~DisconnectionWatch() override { tree.removeListener (this); }

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& id) override
    {
        if (id == CommProperties::ConnectionStatusPropertyId && then != nullptr &&
            (int) tree[id] != (int) CommProperties::Connected)
            std::exchange (then, nullptr)();
    }

    juce::ValueTree tree;
    std::function<void()> then;
};

struct PavonaSyncEndTest;

/** One way a synchronisation ends, and the one line it ends with. */
struct EndRow
{
    const char* name;
    /** The counters stored before (the instrument holds 3, 5, 7). */
    std::array<int, 3> stored;
    /** Before the start: what the instrument does. */
    std::function<void (PavonaSyncEndTest&)> arrange;
    /** After the start: what happens to the connection. */
    std::function<void (PavonaSyncEndTest&)> act;
    juce::String end;
};

void PrintTo (const EndRow& row, std::ostream* os)
{
    *os << row.name;
}

struct PavonaSyncEndTest : PavonaSyncTest, ::testing::WithParamInterface<EndRow>
{
    /** The song counter is asked for first, and never answered. */
    void leaveSongCounterUnanswered()
    {
        instrument.setHandler (
            SimulatedInstrument::typeGet, SimulatedFileSystem::stateGroup, SimulatedFileSystem::songCounterParameter,
            [asked = songCounterAsked] (SimulatedInstrument&, const SimulatedInstrument::Request&) { *asked = true; });
    }

    void waitForTheSongCounterRequest()
    {
        ASSERT_TRUE (MessageLoopWait::until ([&] { return songCounterAsked->load(); }, 30000)) << log.text();
    }

    /** Writes the serial number of a new connection as the link writes it.
        The disconnection before it is left out: so a synchronisation meets
        the new connection when its steps lag behind the link's writes. */
    void connect (const juce::String& serialNumber)
    {
        CommProperties link;
        link.wrap (commTree());
        link.setHardwareSerialNumber (serialNumber, false);
    }

    juce::ValueTree commTree() const
    {
        return device->runtimeDeviceTree.getChildWithName (CommProperties::CommPropertiesId);
    }

    std::shared_ptr<std::atomic<bool>> songCounterAsked = std::make_shared<std::atomic<bool>> (false);
    std::function<void (int)> heldHandler;
    std::optional<int> heldCounter;
    std::unique_ptr<DisconnectionWatch> disconnection;
};

const juce::String unfinished ("synchronisation with PV20000001 ended unfinished");
const juce::String threeCounters (
    "the song directory counter, the preset directory counter, the sample pool directory counter");
const juce::String longSampleSet ("/SamplePools/Factory/" + juce::String::repeatedString ("Z", 120));

const EndRow endRows[] = {
    { "Finished", { 3, 5, 7 }, nullptr, nullptr, "synchronisation with PV20000001 finished" },
    { "ACounterRefused",
      { 3, 5, 7 },
      [] (PavonaSyncEndTest& t)
      {
          t.instrument.scriptAckError (SimulatedInstrument::typeGet, SimulatedFileSystem::stateGroup,
                                       SimulatedFileSystem::songCounterParameter,
                                       SimulatedInstrument::errorInvalidParameterId, 1000);
      },
      nullptr,
      unfinished + "; missing: the song directory counter" },
    { "ACounterUnanswered",
      { 3, 5, 7 },
      [] (PavonaSyncEndTest& t) { t.leaveSongCounterUnanswered(); },
      nullptr,
      unfinished + "; missing: the song directory counter" },
    // The last counter's reply waits for its turn until the instrument has
    // gone: it was not judged, so the synchronisation went without it.
    { "ACounterHandledAfterTheInstrumentWent",
      { 3, 5, 7 },
      [] (PavonaSyncEndTest& t)
      {
          t.heldHandler = t.device->deviceProperties.onSamplePoolDirWriteCounter;
          t.device->deviceProperties.onSamplePoolDirWriteCounter = [&t] (int counter) { t.heldCounter = counter; };
      },
      [] (PavonaSyncEndTest& t)
      {
          ASSERT_TRUE (MessageLoopWait::until ([&] { return t.heldCounter.has_value(); }, 30000)) << t.log.text();
          t.disconnection =
              std::make_unique<DisconnectionWatch> (t.commTree(), [&t] { t.heldHandler (*t.heldCounter); });
          t.device->stop();
      },
      unfinished + "; missing: the sample pool directory counter" },
    { "AListingRefused",
      { 3, 5, 6 },
      [] (PavonaSyncEndTest& t)
      {
          // Its path does not fit the request: the last folder asked for,
          // never sent.
          t.files.addFolder (longSampleSet.toStdString());
      },
      nullptr,
      unfinished + "; missing: the listing of " + longSampleSet },
    { "AListingLost",
      { 3, 4, 7 },
      [] (PavonaSyncEndTest& t) {
          t.files.setRawListing ("/Presets/Bass",
                                 std::vector<uint8_t> ((size_t) Comm::maxLengthPrefixedPullBytes + 1, 'x'));
      },
      nullptr,
      unfinished + "; missing: the listing of /Presets/Bass" },
    { "TheLastListingLost",
      { 3, 4, 7 },
      [] (PavonaSyncEndTest& t) {
          t.files.setRawListing ("/Presets/Lead",
                                 std::vector<uint8_t> ((size_t) Comm::maxLengthPrefixedPullBytes + 1, 'x'));
      },
      nullptr,
      unfinished + "; missing: the listing of /Presets/Lead" },
    // The three counters are still to come: the first is never answered.
    { "TheInstrumentWent",
      { 3, 5, 7 },
      [] (PavonaSyncEndTest& t) { t.leaveSongCounterUnanswered(); },
      [] (PavonaSyncEndTest& t)
      {
          t.waitForTheSongCounterRequest();
          t.instrument.hangUp();
      },
      unfinished + " as the instrument went; missing: " + threeCounters },
    { "AConnectionOfTheFirstGeneration",
      { 3, 5, 7 },
      [] (PavonaSyncEndTest& t) { t.leaveSongCounterUnanswered(); },
      [] (PavonaSyncEndTest& t)
      {
          t.waitForTheSongCounterRequest();
          t.connect ("LM0000001");
      },
      unfinished + " as another connection began; missing: " + threeCounters },
    { "AConnectionOfThisGeneration",
      { 3, 5, 7 },
      [] (PavonaSyncEndTest& t) { t.leaveSongCounterUnanswered(); },
      [] (PavonaSyncEndTest& t)
      {
          t.waitForTheSongCounterRequest();
          t.connect (otherSerial);
      },
      unfinished + " as another connection began; missing: " + threeCounters },
};
} // namespace

TEST_P (PavonaSyncEndTest, EverySynchronisationEndsWithOneLineNamingWhatItWentWithout)
{
    const auto& row = GetParam();
    setInstrumentCounters ({ 3, 5, 7 });
    storeIndexAndCounters (row.stored);
    if (row.arrange)
        row.arrange (*this);

    device->start();
    if (row.act)
        row.act (*this);
    // Generous: a lost listing is noticed at the link's time-outs, and the
    // sanitizer build on a busy machine runs slowly.
    ASSERT_TRUE (MessageLoopWait::until ([&] { return endLines().size() > 0; }, 60000)) << log.text();
    // Nothing else follows.
    settle (1500);
    EXPECT_EQ (endLines(), juce::StringArray (row.end)) << log.text();
    EXPECT_TRUE (MessageLoopWait::until ([&] { return ! device->isSynchronising(); }, 30000)) << log.text();
}

INSTANTIATE_TEST_SUITE_P (Rows, PavonaSyncEndTest, ::testing::ValuesIn (endRows),
                          [] (const ::testing::TestParamInfo<EndRow>& info) { return std::string (info.param.name); });
