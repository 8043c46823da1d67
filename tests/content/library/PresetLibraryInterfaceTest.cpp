// Preset transfers against the simulated instrument over the pseudo-terminal:
// the interface writes the state tree, the real second-generation layer turns
// the writes into file, slot and counter commands, and the simulated file
// system carries them out.
#include "content/library/PresetLibraryInterface.h"
#include "content/library/MediaManager.h"
#include "device/link/BulkTransferOperation.h"
#include "foundation/FileNames.h"
#include "foundation/Pathfinder.h"
#include "support/InstrumentStateWrites.h"
#include "support/LogLineRecorder.h"
#include "support/OtherFileSystemFolder.h"
#include "support/OversizedItemFile.h"
#include "support/PavonaCommFixture.h"
#include "support/TemporaryHome.h"

#include <atomic>

#include <sys/inotify.h>
#include <unistd.h>

namespace
{
using P = LumoDeviceProperties;
using Bytes = std::vector<uint8_t>;

/** A zero-terminated name field of a file command. */
juce::String fieldOf (const Bytes& data, size_t index, size_t offset = 0)
{
    // Field 0 begins at the offset and each further field one field width later, so in an open
    // command fieldOf (data, 0) is the folder and fieldOf (data, 1) the file name. The offset
    // skips a header in front of the fields; commandsReceived passes 8 for a listing request.
    const auto start = offset + index * PavonaComm::stringFieldWidth;
    juce::String text;
    // Three limits end the text: the end of the data, the field width and a zero byte. A name that
    // fills its whole field has no zero byte, and without the width check the next field would be
    // appended to it. Data that is too short gives a shorter or empty text.
    for (auto i = start; i < data.size() && i < start + PavonaComm::stringFieldWidth && data[i] != 0; ++i)
        text += (juce::juce_wchar) data[i];
    return text;
}

// Reads four bytes with the lowest first, so 04 01 00 00 gives 4 + 1 * 256 = 260. Fewer than four
// bytes from the given position give 0, which callers can't tell from a stored 0.
juce::uint32 u32At (const Bytes& b, size_t at)
{
    // Each byte is widened to an unsigned 32-bit value before the shift; a plain byte would be
    // promoted to a signed int, and a top byte of 0x80 or more would be shifted into its sign bit.
    return b.size() < at + 4 ? 0
                             : (juce::uint32) b[at] | ((juce::uint32) b[at + 1] << 8) |
                                   ((juce::uint32) b[at + 2] << 16) | ((juce::uint32) b[at + 3] << 24);
}

// The result of the load isn't checked, so a file that is absent or can't be read gives an empty
// vector, the same as an empty file.
Bytes bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return Bytes ((const uint8_t*) block.getData(), (const uint8_t*) block.getData() + block.getSize());
}

/** The names the kernel reports deleted from a folder while this watches it. */
struct DeletionsIn
{
    // The descriptor is non-blocking so that take() ends once no event is waiting. Watching begins
    // here, so an instance has to exist before the operation whose deletions matter.
    explicit DeletionsIn (const juce::File& folder) : fd (::inotify_init1 (IN_NONBLOCK))
    {
        // Just IN_DELETE is asked for. The kernel reports a file renamed over an existing name as
        // a move, so a replacement by rename leaves no trace here, while deleting the old file
        // first would.
        EXPECT_GE (::inotify_add_watch (fd, folder.getFullPathName().toRawUTF8(), IN_DELETE), 0);
    }
    // Closing the descriptor also drops the watch that belongs to it.
    ~DeletionsIn() { ::close (fd); }

    // Reading consumes the events, so a second call returns just the deletions that happened after
    // the first. An empty list means that nothing was deleted from the folder since the last call,
    // or since construction.
    juce::StringArray take() const
    {
        juce::StringArray names;
        // The buffer is read through inotify_event pointers, so it needs the alignment of that
        // struct and not that of char.
        alignas (inotify_event) char buffer[4096];
        // One read can bring several events, and the inner loop walks through them. The outer loop
        // reads on until the call returns -1 because the queue is empty.
        for (ssize_t n; (n = ::read (fd, buffer, sizeof (buffer))) > 0;)
            for (ssize_t at = 0; at < n;)
            {
                const auto* event = reinterpret_cast<const inotify_event*> (buffer + at);
                names.add (juce::String (juce::CharPointer_UTF8 (event->name)));
                // Events vary in length: a fixed header, then len bytes holding the padded name.
                // With a header of 16 bytes and a len of 32, the next event starts 48 bytes
                // further on.
                at += (ssize_t) (sizeof (inotify_event) + event->len);
            }
        return names;
    }

    const int fd;
};

/** The second-generation layer connected to the simulated instrument, the
    content indexes of a device, and the interface under test. */
struct PresetTransfers : public PavonaCommFixture
{
    // The order matters: the index objects are wrapped around the shared trees before the
    // interface is given the same trees, and the serial number is read after the connection is up.
    // Each test then begins with a connected instrument that has an empty user sample folder.
    void SetUp() override
    {
        // A fatal failure inside the base SetUp returns from that function alone, so it has to be
        // checked here before going on with a half-built fixture.
        PavonaCommFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The instrument's own sample pool folder.
        files.addFolder ("/SamplePools/User");
        // The tests read CRCs and locations back through these objects after the interface has
        // changed them, so they have to stand on the same persistent tree that is handed to
        // transfers.init below.
        presets.wrapOrCreate (trees.persistent);
        samples.wrapOrCreate (trees.persistent);
        counters.wrapOrCreate (trees.persistent);
        PresetLibrary library;
        // The PresetLibrary object ends with this function, but the nodes belong to the runtime
        // tree, which goes on holding them.
        library.wrapOrCreate (trees.runtime);
        startAndConnect();
        if (HasFatalFailure())
            return;
        serial = comms.getHardwareSerialNumber();
        ASSERT_EQ (serial, "SIM0000001");
        counters.addOrSetDeviceDirCounter (serial, DirectoryCounters::presetDirId, 3);
        transfers.init (trees.persistent, trees.runtime);
        // Created after the interface has been initialised, so the first take() in a test doesn't
        // start with what the setup wrote.
        writes = std::make_unique<InstrumentStateWrites> (trees.runtime);
        // A listing arrives without its folder in the argument, so the folder is taken from the
        // path property at that moment. A second listing of the same folder replaces the first.
        state().onFileListDirectoryData = [this] (juce::String data)
        { listings[state().valueTree[P::FileListDirectoryPathPropertyId].toString()] = data; };
    }

    void TearDown() override
    {
        // The recorder was built on the runtime tree, so it is released before the base class
        // takes its own setup apart.
        writes.reset();
        PavonaCommFixture::TearDown();
    }

    // Makes a local sample and its index entry. The content is text, not audio: for the name "A"
    // it is "RIFF A", six bytes, which is also the count expected in the "write" label. Putting
    // the name in the content makes a mix-up of two samples show in a byte comparison.
    juce::File sample (const juce::String& set, const juce::String& name, const juce::Uuid& uuid)
    {
        const auto file = Pathfinder (Pathfinder::userDocuments, "Common")
                              .getSamplePath ("User", true)
                              .getChildFile (set)
                              .getChildFile (makeFileNameWithUUID (name, ".wav", 255, uuid));
        // The first sample of a set finds no folder for it yet, and the file can't be written
        // without one.
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("RIFF " + name);
        samples.addOrUpdateEntry (uuid, juce::URL (file), 0);
        return file;
    }

    // Saves the preset under a file name that begins with "Warm" whatever the preset itself is
    // called; the UUID keeps it apart. Later changes to the tree don't reach the file, so sounds
    // have to be added before this call.
    juce::File savePreset (PresetEntry& preset, const juce::Uuid& uuid)
    {
        const auto file = Pathfinder (Pathfinder::userDocuments, "Common")
                              .getPresetPath (LumoMode::Bass, true)
                              .getChildFile (makeFileNameWithUUID ("Warm", PresetEntry::fileExtension, 255, uuid));
        EXPECT_TRUE (preset.saveToDisk (file).wasOk());
        // The CRC is taken from the file just written, so the index agrees with the bytes on disk.
        // The interface compares it with the CRC recorded for the instrument's copy.
        presets.addOrUpdateEntry (uuid, juce::URL (file), MediaManager::computeFileCrc (file));
        return file;
    }

    juce::URL onInstrument (const juce::String& path) const { return juce::URL ("lumo://" + serial + path); }

    /** What the instrument received, one label per file, slot and counter
        command in arrival order: file data as "write N" (N bytes over all the
        blocks of one file), pulls as "list <folder>" or "read". The bulk
        engine's own steps and every other command are left out. */
    juce::String commandsReceived() const
    {
        using S = SimulatedInstrument;
        const auto pushed = bulk.getPushedBlocks();
        const auto pulls = bulk.getPullRequests();
        // Requests and bulk blocks are recorded apart. Each bulk command among the requests takes
        // the next block from its list, which gives the data its place in the order. The cursors
        // start at bulkBase because forget() clears the requests but not the block lists.
        size_t nextPush = bulkBase.first, nextPull = bulkBase.second;
        juce::StringArray labels;
        for (const auto& r : instrument.getDistinctRequests())
        {
            const auto data = r.data();
            const auto p = r.parameter();
            if (r.group() == PavonaComm::kGroupFile && r.type() == S::typeSet)
            {
                const auto pair = fieldOf (data, 0) + "|" + fieldOf (data, 1);
                switch (p)
                {
                    case 0:
                        labels.add ("open-read " + pair);
                        break;
                    case 1:
                        labels.add ("open-write " + pair);
                        break;
                    case 2:
                        labels.add ("close");
                        break;
                    case 3:
                        labels.add ("delete " + pair);
                        break;
                    case 8:
                        labels.add ("mkdir " + fieldOf (data, 0));
                        break;
                    default:
                        // A file command without a label of its own still appears in the text, so
                        // an unexpected one makes the comparison fail instead of passing unseen.
                        labels.add ("file command " + juce::String (p));
                        break;
                }
            }
            else if (r.group() == 3 && r.type() == S::typeGet && p >= 44 && p <= 46)
                labels.add ("counter " + juce::String (p));
            else if (r.group() == 3 && r.type() == S::typeSet && p >= 33 && p <= 42)
                labels.add (p >= 38 ? "assign " + juce::String (p) + " " + fieldOf (data, 0) + " " +
                                          juce::String (data.empty() ? -1 : (int) data.back())
                                    : "select " + juce::String (p) + " " +
                                          juce::String (data.empty() ? -1 : (int) data.back()));
            else if (r.group() == 1 && r.type() == S::typeSet && p == SimulatedBulkEndpoint::processParameter &&
                     nextPush < pushed.size())
            {
                // The first four bytes of a pushed block hold its count of file bytes. The cursor
                // moves on for each such command, which keeps commands and blocks in step.
                const auto count = (int) u32At (pushed[nextPush++].bytes, 0);
                // Blocks that follow one another are added up: 400 bytes and then 112 become
                // "write 512". The "close" between two files ends a run, so their sizes aren't
                // mixed.
                if (! labels.isEmpty() && labels[labels.size() - 1].startsWith ("write "))
                    labels.set (labels.size() - 1,
                                "write " +
                                    juce::String (labels[labels.size() - 1].substring (6).getIntValue() + count));
                else
                    labels.add ("write " + juce::String (count));
            }
            else if (r.group() == 1 && r.type() == S::typeSet && p == SimulatedBulkEndpoint::preparePullParameter &&
                     nextPull < pulls.size())
            {
                const auto& block = pulls[nextPull++];
                // The first eight bytes of a pull are zero for its first piece and not for later
                // ones, so a long read gives one label. The cursor has already moved past the
                // block, so skipping it doesn't shift those that follow.
                if (u32At (block.bytes, 0) != 0 || u32At (block.bytes, 4) != 0)
                    continue; // a later piece of the same pull
                // The folder name of a listing comes after the same eight bytes. Any other kind of
                // pull is labelled "read" without a name, as the "open-read" before it carries the
                // name.
                labels.add (block.blobType == TYPE_DIRECTORY_LS ? "list " + fieldOf (block.bytes, 0, 8) : "read");
            }
        }
        return labels.joinIntoString (", ");
    }

    /** Forgets what the instrument received so far. */
    void forget()
    {
        // Commands still queued would reach the instrument after the record was cleared and be
        // counted as the next step's, so the link has to be idle first. A failure here ends this
        // function, not the test that called it.
        ASSERT_TRUE (linkIdle());
        instrument.clearRecord();
        // Taken after the link is idle, so the blocks of earlier transfers are all below these
        // positions.
        bulkBase = { bulk.getPushedBlocks().size(), bulk.getPullRequests().size() };
    }

    /** Waits until the link has sent everything queued so far. */
    bool linkIdle()
    {
        // An empty queue isn't enough: a command may have left it and still be under way, and bulk
        // transfers have a queue of their own. Posted messages are run last, since replies may
        // still wait there to be handled. The result is false if either wait exceeds 20 seconds.
        return MessageLoopWait::until (
                   [&]
                   { return comm->getSendQueueSize() == 0 && ! comm->isSendBusy() && comm->getBulkQueueSize() == 0; },
                   20000) &&
               MessageLoopWait::runPostedMessages (20000);
    }

    // Declared ahead of the members below, so it is built before them and destroyed after them.
    TemporaryHome home;
    MediaLocations presets { MediaLocations::PresetLocationsId }, samples { MediaLocations::SampleLocationsId };
    DirectoryCounters counters;
    PresetLibraryInterface transfers;
    std::unique_ptr<InstrumentStateWrites> writes;
    // The last listing received for each folder, by its path on the instrument.
    std::map<juce::String, juce::String> listings;
    juce::String serial;
    std::pair<size_t, size_t> bulkBase { 0, 0 }; // the bulk blocks before the last forget
};

// Adds one sample reference below the preset's sound node. Set and file name go in exactly as
// given, without any cleaning, which lets a test plant names that climb out of the sample folder.
void addSound (PresetEntry& preset, const juce::String& set, const juce::String& fileName)
{
    auto sound = preset.valueTree.getChildWithName (PresetEntry::SoundPresetId);
    // Created on first use and found again afterwards, so several calls collect their sounds in
    // one sample set.
    auto sampleSet = sound.getOrCreateChildWithName (PresetEntry::SampleSet, nullptr);
    sampleSet.appendChild (juce::ValueTree (PresetEntry::SampledSound)
                               .setProperty (PresetEntry::fileNameId, fileName, nullptr)
                               .setProperty (PresetEntry::subdirectoryId, set, nullptr),
                           nullptr);
}

/** A new bass preset's tree with a name and UUID. */
juce::ValueTree namedPreset (const juce::String& name, const juce::Uuid& uuid)
{
    PresetEntry preset (LumoMode::Bass);
    preset.setValue (name, MediaEntry::nameId, true);
    preset.setValue (uuid.toString(), MediaEntry::uuidId, true);
    // The tree is reference-counted, so it outlives the local PresetEntry and callers can wrap it
    // in one of their own.
    return preset.valueTree;
}
} // namespace

/** A bass preset "Warm" saved in the library, and the instrument's version
    of it, which differs in its name. */
struct LibraryAndInstrumentCopies
{
    // Members are initialised in the order they are declared, and each step needs those before it:
    // the UUID names the preset, the preset is saved, the file gives the name, and the copy is
    // made last.
    explicit LibraryAndInstrumentCopies (PresetTransfers& test)
        : preset (namedPreset ("Warm", uuid)), local (test.savePreset (preset, uuid)),
          name (local.getFileName().toStdString()), theirs (preset.valueTree.createCopy())
    {
        // The copy is a deep one, so renaming it changes neither the library preset nor the file
        // already saved from it. Both versions keep the same UUID and stand for one preset.
        theirs.setValue (juce::String ("Theirs"), MediaEntry::nameId, true);
    }

    juce::Uuid uuid;
    PresetEntry preset;
    juce::File local;
    // A std::string, since the simulated file system is asked by that type and not by
    // juce::String.
    std::string name;
    PresetEntry theirs;
};

// Follows one send through its two halves. Folder, samples and preset are written at once, with a
// callback token behind them. When the token returns from the instrument, the folders are listed,
// the counters fetched and marked, and the preset put into a slot and selected.
TEST_F (PresetTransfers, SendsMissingSamplesThenThePresetThenListsMarksAndActivates)
{
    const juce::Uuid uuid, s1, s2, s3;
    PresetEntry preset (namedPreset ("Warm", uuid));
    const auto a = sample ("Kit", "A", s1), b = sample ("Kit", "B", s2), c = sample ("Kit", "C", s3);
    for (const auto& f : { a, b, c })
        addSound (preset, "Kit", f.getFileName());
    // The second sample is already on the instrument, in a copy of its own,
    // so the set's folder is there too: creating it again is refused.
    const Bytes theirB { 'k', 'e', 'p', 't' };
    files.addFolder ("/SamplePools/User/Kit");
    files.addFile ("/SamplePools/User/Kit", b.getFileName().toStdString(), theirB);
    // The index is what tells the interface that B is already there. It holds 0 for both copies
    // although their bytes differ ("kept" against "RIFF B"), and B has to be left alone.
    samples.addOrUpdateEntry (s2, onInstrument ("/SamplePools/User/Kit/" + b.getFileName()), 0);
    const auto local = savePreset (preset, uuid);
    forget();

    int started = 0;
    std::atomic<int> completed { 0 };
    // Set inside the completion callback because a check after the wait couldn't show that the
    // files had arrived before the callback ran. It is written before the atomic counter is
    // raised, so it is settled once the wait ends.
    bool uploadedBeforeCompletion = false;
    // The simulated file system gives an optional, so a file it doesn't hold compares unequal to
    // any content, even an empty one.
    const auto instrumentHas = [this] (const juce::String& folder, const juce::File& file)
    { return files.getFile (folder.toStdString(), file.getFileName().toStdString()) == bytesOf (file); };
    transfers.sendPresetFiles (
        LumoMode::Bass, preset.valueTree, serial, [&] { ++started; },
        [&]
        {
            uploadedBeforeCompletion = instrumentHas ("/SamplePools/User/Kit", a) &&
                                       instrumentHas ("/SamplePools/User/Kit", c) &&
                                       instrumentHas ("/Presets/Bass", local);
            ++completed;
        });
    // Checked without waiting: the start callback runs inside sendPresetFiles, which is why a
    // plain int will do for it.
    EXPECT_EQ (started, 1);
    EXPECT_EQ (transfers.deviceProperties.valueTree[P::ProgressMessagePropertyId].toString(), "Sending Warm to Lumo");
    // Nothing is listed, marked or activated before the token comes back.
    EXPECT_EQ (writes->take(), "fileCreateDirectory /SamplePools/User/Kit, fileOpenForWrite /SamplePools/User/Kit|" +
                                   a.getFileName() + ", fileWrite, fileClose, fileOpenForWrite /SamplePools/User/Kit|" +
                                   c.getFileName() + ", fileWrite, fileClose, fileOpenForWrite /Presets/Bass|" +
                                   local.getFileName() + ", fileWrite, fileClose, requestUserCallback");

    ASSERT_TRUE (MessageLoopWait::until ([&] { return completed.load() == 1; }, 30000));
    EXPECT_TRUE (uploadedBeforeCompletion);
    // The second half, written after the token is back. Each listing is followed by the counter of
    // its area, and the slot assignment comes before the selection, so that the slot selected
    // already holds this preset.
    EXPECT_EQ (writes->take(), "fileListDirectory /Presets/Bass, RequestPresetDirWriteCounterPropertyId, "
                               "fileListDirectory /SamplePools/User/Kit, RequestSamplePoolDirWriteCounterPropertyId, "
                               "AssignBassPresetToSlotProperty, SelectBassPresetSlotProperty");
    EXPECT_TRUE (counters.getSkipDirScan (serial, DirectoryCounters::skipPresetDirScanId));
    EXPECT_TRUE (counters.getSkipDirScan (serial, DirectoryCounters::skipSamplePoolDirScanId));

    ASSERT_TRUE (linkIdle());
    // The same order as seen by the instrument. Sample B appears nowhere, and the folder command
    // is there although it is refused. The 1 at the end of "assign" and "select" is the last data
    // byte of each command.
    EXPECT_EQ (commandsReceived(), "mkdir /SamplePools/User/Kit, open-write /SamplePools/User/Kit|" + a.getFileName() +
                                       ", write " + juce::String (a.getSize()) +
                                       ", close, open-write /SamplePools/User/Kit|" + c.getFileName() + ", write " +
                                       juce::String (c.getSize()) + ", close, open-write /Presets/Bass|" +
                                       local.getFileName() + ", write " + juce::String (local.getSize()) +
                                       ", close, list /Presets/Bass, counter 44, "
                                       "list /SamplePools/User/Kit, counter 46, assign 39 " +
                                       local.getFileName() + " 1, select 34 1");
    // The one error is the refused folder creation. It is reported, yet the files after it are
    // still sent into the folder that was there.
    EXPECT_EQ (criticalErrors.load(), 1);
    EXPECT_TRUE (CommProperties::getCriticalCommsErrors().contains ("kFileCreateDirectory failed"));

    // The instrument holds the local files byte for byte, and its own copy of B.
    EXPECT_TRUE (instrumentHas ("/SamplePools/User/Kit", a));
    EXPECT_TRUE (instrumentHas ("/SamplePools/User/Kit", c));
    EXPECT_TRUE (instrumentHas ("/Presets/Bass", local));
    EXPECT_EQ (files.getFile ("/SamplePools/User/Kit", b.getFileName().toStdString()), theirB);

    // The listings name what was sent with its checksum, and the counters raised by the writes came back.
    EXPECT_TRUE (listings["/Presets/Bass"].contains (local.getFileName() + "  FILE  ARCHIVE " +
                                                     juce::String (SimulatedFileSystem::crcOf (bytesOf (local)))))
        << listings["/Presets/Bass"];
    EXPECT_TRUE (listings["/SamplePools/User/Kit"].contains (c.getFileName() + "  FILE  ARCHIVE " +
                                                             juce::String (SimulatedFileSystem::crcOf (bytesOf (c)))))
        << listings["/SamplePools/User/Kit"];
    // Compared with the file system's own counter instead of a fixed number, since what matters is
    // that the fetched value is the one after the writes.
    EXPECT_EQ ((int) state().valueTree[P::PresetDirWriteCounterPropertyId],
               (int) files.getCounter (SimulatedFileSystem::presetCounterParameter));
    EXPECT_EQ ((int) state().valueTree[P::SamplePoolDirWriteCounterPropertyId],
               (int) files.getCounter (SimulatedFileSystem::samplePoolCounterParameter));
    EXPECT_EQ (files.getCounter (SimulatedFileSystem::samplePoolCounterParameter), 2u); // two files
    // Looked at again once the link is idle, to show that the listings and slot commands after the
    // token didn't complete the transfer a second time.
    EXPECT_EQ (completed.load(), 1);
}

TEST_F (PresetTransfers, SameCopySendsNothingAndADifferentOneIsDeletedFirst)
{
    const juce::Uuid uuid;
    PresetEntry preset (namedPreset ("Warm", uuid));
    const auto local = savePreset (preset, uuid);
    const auto name = local.getFileName();
    files.addFile ("/Presets/Bass", name.toStdString(), bytesOf (local));
    // The recorded CRC is that of the local file, so the two copies count as the same and no file
    // has to be sent.
    presets.addOrUpdateEntry (uuid, onInstrument ("/Presets/Bass/" + name), MediaManager::computeFileCrc (local));
    forget();

    std::atomic<int> completed { 0 };
    transfers.sendPresetFiles (LumoMode::Bass, preset.valueTree, serial, {}, [&] { ++completed; });
    // Even with nothing to send the token is requested, so completion takes the same path as for a
    // real transfer, and listing and activation still follow it.
    EXPECT_EQ (writes->take(), "requestUserCallback");
    ASSERT_TRUE (MessageLoopWait::until ([&] { return completed.load() == 1; }, 30000));
    EXPECT_EQ (writes->take(), "fileListDirectory /Presets/Bass, RequestPresetDirWriteCounterPropertyId, "
                               "AssignBassPresetToSlotProperty, SelectBassPresetSlotProperty");
    ASSERT_TRUE (linkIdle());
    EXPECT_EQ (commandsReceived(), "list /Presets/Bass, counter 44, assign 39 " + name + " 1, select 34 1");
    EXPECT_TRUE (counters.getSkipDirScan (serial, DirectoryCounters::skipPresetDirScanId));

    // The instrument's copy differs: it is deleted, then the local one is sent.
    files.addFile ("/Presets/Bass", name.toStdString(), { 'o', 'l', 'd' });
    // Whether the copies differ is decided by the CRC in the index. A recorded 1 doesn't match the
    // CRC of the local file, so the instrument's copy counts as another version.
    presets.addOrUpdateEntry (uuid, onInstrument ("/Presets/Bass/" + name), 1);
    forget();
    transfers.sendPresetFiles (LumoMode::Bass, preset.valueTree, serial, {}, [&] { ++completed; });
    // The counter isn't reset between the two sends, so the second completion brings it to 2.
    ASSERT_TRUE (MessageLoopWait::until ([&] { return completed.load() == 2; }, 30000));
    ASSERT_TRUE (linkIdle());
    EXPECT_EQ (commandsReceived(), "delete /Presets/Bass|" + name + ", open-write /Presets/Bass|" + name + ", write " +
                                       juce::String (local.getSize()) +
                                       ", close, list /Presets/Bass, counter 44, assign 39 " + name +
                                       " 1, select 34 1");
    EXPECT_EQ (files.getFile ("/Presets/Bass", name.toStdString()), bytesOf (local));
    EXPECT_EQ (criticalErrors.load(), 0);
}

TEST_F (PresetTransfers, ASendThatCannotGoLeavesTheInstrumentsCopy)
{
    LogLineRecorder log;
    const juce::Uuid uuid;
    PresetEntry preset (namedPreset ("Warm", uuid));
    // The instrument's copy has a proper name of its own, so the refusal can come just from the
    // local one.
    const auto onDevice = makeFileNameWithUUID ("Warm", PresetEntry::fileExtension, 255, uuid);
    const Bytes theirs { 't', 'h', 'e', 'i', 'r', 's' };
    // Local names that clean to nothing the instrument takes.
    for (const auto& localName : { juce::String (juce::CharPointer_UTF8 ("\xc3\xa4\xc3\xb6")),
                                   juce::String (juce::CharPointer_UTF8 ("..\xc3\xbc")) })
    {
        SCOPED_TRACE (localName);
        const auto local = home.getFolder().getChildFile (localName);
        // The content is a proper preset, which leaves the file name as the one reason to refuse
        // the send.
        ASSERT_TRUE (local.replaceWithText (MediaEntry::toFileText (preset.valueTree)));
        presets.addOrUpdateEntry (uuid, juce::URL (local), MediaManager::computeFileCrc (local));
        files.addFile ("/Presets/Bass", onDevice.toStdString(), theirs);
        // The CRC 1 makes the instrument's copy count as different, and a different copy is
        // normally deleted before the send. This shows that the refusal is decided before that
        // delete goes out, as otherwise the preset would be lost on the instrument.
        presets.addOrUpdateEntry (uuid, onInstrument ("/Presets/Bass/" + onDevice), 1);
        forget();

        std::atomic<int> completed { 0 };
        // The recorder lives through both rounds, so each round compares with the count before its
        // own send.
        const auto refusals = log.count ("ERROR --- refusing to send");
        transfers.sendPresetFiles (LumoMode::Bass, preset.valueTree, serial, {}, [&] { ++completed; });
        ASSERT_TRUE (MessageLoopWait::until ([&] { return completed.load() == 1; }, 30000));
        ASSERT_TRUE (linkIdle());
        EXPECT_EQ (log.count ("ERROR --- refusing to send"), refusals + 1);
        EXPECT_TRUE (transfers.lastOperationFailed());
        // Completion still lists the folder and fetches the counter, but there is no delete, no
        // write and no slot command: a failed send doesn't activate the old copy.
        EXPECT_EQ (commandsReceived(), "list /Presets/Bass, counter 44");
        EXPECT_EQ (files.getFile ("/Presets/Bass", onDevice.toStdString()), theirs);
        // Both rounds use the same UUID, so without this the second would find the first round's
        // file as a local location too.
        presets.removeLocation (uuid, juce::URL (local));
    }
}

TEST_F (PresetTransfers, ALocalNameWithABlankIsSentAndActivatedCleanedAndAPresetNotSentIsNotActivated)
{
    const juce::Uuid uuid;
    PresetEntry preset (namedPreset ("Warm Pad", uuid));
    // The path is put together here because savePreset() would name the file "Warm", without the
    // blank that this test needs.
    const auto local = Pathfinder (Pathfinder::userDocuments, "Common")
                           .getPresetPath (LumoMode::Bass, true)
                           .getChildFile (makeFileNameWithUUID ("Warm Pad", PresetEntry::fileExtension, 255, uuid));
    ASSERT_TRUE (preset.saveToDisk (local).wasOk());
    presets.addOrUpdateEntry (uuid, juce::URL (local), MediaManager::computeFileCrc (local));
    forget();
    // The expected name has the blank dropped: "Warm Pad_" and the UUID become "WarmPad_" and the
    // UUID. The slot has to be assigned under this name too, since the instrument knows the file
    // by no other.
    const auto sent = "WarmPad_" + uuid.toString() + PresetEntry::fileExtension;

    std::atomic<int> completed { 0 };
    transfers.sendPresetFiles (LumoMode::Bass, preset.valueTree, serial, {}, [&] { ++completed; });
    ASSERT_TRUE (MessageLoopWait::until ([&] { return completed.load() == 1; }, 30000));
    ASSERT_TRUE (linkIdle());
    EXPECT_EQ (commandsReceived(), "open-write /Presets/Bass|" + sent + ", write " + juce::String (local.getSize()) +
                                       ", close, list /Presets/Bass, counter 44, assign 39 " + sent +
                                       " 1, select 34 1");
    EXPECT_EQ (files.getFile ("/Presets/Bass", sent.toStdString()), bytesOf (local));

    // Its file gone from the computer and no copy on the instrument known:
    // nothing to send, and nothing is activated.
    presets.removeLocation (uuid, onInstrument ("/Presets/Bass/" + sent));
    ASSERT_TRUE (local.deleteFile());
    forget();
    transfers.sendPresetFiles (LumoMode::Bass, preset.valueTree, serial, {}, [&] { ++completed; });
    ASSERT_TRUE (MessageLoopWait::until ([&] { return completed.load() == 2; }, 30000));
    ASSERT_TRUE (linkIdle());
    EXPECT_EQ (commandsReceived(), "list /Presets/Bass, counter 44");
}

TEST_F (PresetTransfers, FetchReplacesTheLibraryCopyOnlyWithAUsableRead)
{
    LogLineRecorder log;
    LibraryAndInstrumentCopies copies (*this);
    // References, not a structured binding: the cases below capture them.
    auto& uuid = copies.uuid;
    auto& preset = copies.preset;
    auto& local = copies.local;
    auto& name = copies.name;
    auto& theirs = copies.theirs;
    // Saved outside the library folder, because the checks below count the files in that folder
    // and expect exactly one.
    const auto theirFile = home.getFolder().getChildFile ("theirs.nuvrapreset");
    ASSERT_TRUE (theirs.saveToDisk (theirFile).wasOk());
    files.addFile ("/Presets/Bass", name, bytesOf (theirFile));
    forget();

    std::atomic<int> completed { 0 };
    // Set up after the library copy has been saved and before the fetch, so it covers the whole
    // replacement.
    const DeletionsIn deletions (local.getParentDirectory());
    transfers.fetchPresetFile (
        LumoMode::Bass, preset.valueTree, {}, [&] { ++completed; }, false);
    EXPECT_EQ (transfers.deviceProperties.valueTree[P::ProgressMessagePropertyId].toString(), "Copying Warm from Lumo");
    ASSERT_TRUE (MessageLoopWait::until ([&] { return completed.load() == 1; }, 30000));
    EXPECT_EQ (bytesOf (local), bytesOf (theirFile));
    // Renamed over, never deleted first: at no moment was the library copy missing.
    EXPECT_EQ (deletions.take(), juce::StringArray());
    // One file means that the replacement left no helper file beside the library copy.
    EXPECT_EQ (local.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1);
    // The index has to follow the new bytes. With the old CRC left in place, a later send would
    // compare the wrong version with the instrument's.
    EXPECT_EQ ((int) presets.getEntry (uuid).getChild (0).getProperty (MediaLocations::crcId),
               (int) MediaManager::computeFileCrc (local));
    EXPECT_FALSE (transfers.lastOperationFailed());
    ASSERT_TRUE (linkIdle());
    EXPECT_EQ (commandsReceived(), "open-read /Presets/Bass|" + local.getFileName() + ", read, close");
    // Read into the temporary preset file, which the start sweeps of what a
    // crash leaves, never beside the library's copy; nothing of it stays.
    const auto tempContent = Pathfinder::getTempContentFolder();
    EXPECT_EQ (transfers.deviceProperties.valueTree[P::FileReadSetLocalFilePropertyId].toString(),
               tempContent.getChildFile (local.getFileName()).getFullPathName());
    EXPECT_EQ (tempContent.getNumberOfChildFiles (juce::File::findFiles), 0);

    // Reads the instrument fails, or that bring something else, leave the
    // library copy byte for byte.
    struct Failure
    {
        // A case is its name for the trace and a step that brings the instrument into the failing
        // state just before the fetch.
        const char* name;
        std::function<void()> arrange;
    };
    // The cases build on one another: the first deletes the instrument's file, and each later one
    // puts a file back before it sets up its own failure.
    const Failure failures[] = {
        { "the file is gone from the instrument",
          [&]
          {
              // Deleted by a command over the link and not directly in the simulated file system,
              // so the link has to be idle before the check that the file is gone.
              write (P::FileDeleteFilePropertyId, "/Presets/Bass|" + local.getFileName());
              ASSERT_TRUE (linkIdle());
              ASSERT_FALSE (files.getFile ("/Presets/Bass", name).has_value());
          } },
        { "the instrument refuses to open it",
          [&]
          {
              files.addFile ("/Presets/Bass", name, bytesOf (theirFile));
              // Scripts an error for file command 0, the one labelled "open-read". The file is
              // there, so the refusal alone makes the read fail.
              instrument.scriptAckError (SimulatedInstrument::typeSet, PavonaComm::kGroupFile, 0,
                                         SimulatedFileSystem::errorFileNotFound);
          } },
        { "the transfer ends in an error status",
          [&]
          {
              files.addFile ("/Presets/Bass", name, bytesOf (theirFile));
              bulk.scriptTransmitStatus (0, 1);
          } },
        { "the instrument's copy is not a preset",
          [&] {
              // Opening and transfer both succeed here; the two bytes just don't make a preset.
              // The content has to be checked before the library copy is replaced.
              files.addFile ("/Presets/Bass", name, { '<', 'x' });
          } },
    };
    for (const auto& failure : failures)
    {
        SCOPED_TRACE (failure.name);
        failure.arrange();
        const auto before = bytesOf (local);
        const auto errors = log.count ("ERROR --- the copy of " + local.getFileName());
        const int done = completed.load();
        transfers.fetchPresetFile (
            LumoMode::Bass, preset.valueTree, {}, [&] { ++completed; }, false);
        ASSERT_TRUE (MessageLoopWait::until ([&] { return completed.load() == done + 1; }, 30000));
        EXPECT_EQ (bytesOf (local), before);
        EXPECT_EQ (local.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1);
        EXPECT_EQ (tempContent.getNumberOfChildFiles (juce::File::findFiles), 0);
        // Each failure logs exactly one line about this copy, and the count is taken against the
        // one before the fetch because the recorder runs through all cases.
        EXPECT_EQ (log.count ("ERROR --- the copy of " + local.getFileName()), errors + 1);
        EXPECT_TRUE (transfers.lastOperationFailed());
        EXPECT_EQ ((int) presets.getEntry (uuid).getChild (0).getProperty (MediaLocations::crcId),
                   (int) MediaManager::computeFileCrc (local));
        ASSERT_TRUE (linkIdle());
        // The scripted errors and the transmit status are set anew after each case, once the link
        // is idle, so that the next one fails for its own reason alone.
        instrument.clearScriptedErrors();
        bulk.scriptTransmitStatus (0, 2);
    }

    // A preset only the instrument has is read into the temporary preset folder.
    const juce::Uuid deviceOnly;
    PresetEntry other (namedPreset ("Dev", deviceOnly));
    const auto deviceName = makeFileNameWithUUID ("Dev", PresetEntry::fileExtension, 255, deviceOnly);
    files.addFile ("/Presets/Bass", deviceName.toStdString(), bytesOf (theirFile));
    presets.addOrUpdateEntry (deviceOnly, onInstrument ("/Presets/Bass/" + deviceName), 7);
    transfers.fetchPresetFile (
        LumoMode::Bass, other.valueTree, {}, [&] { ++completed; }, true);
    // One good fetch, four failing ones and this one make 1 + 4 + 1 = 6 completions, as failed
    // fetches complete too.
    ASSERT_TRUE (MessageLoopWait::until ([&] { return completed.load() == 6; }, 30000));
    EXPECT_EQ (bytesOf (Pathfinder::getTempPreset (deviceName)), bytesOf (theirFile));
}

TEST_F (PresetTransfers, AFetchedCopyKeepsTheInstrumentsBytesAndAFailedReplaceOrReadIsReported)
{
    LogLineRecorder log;
    LibraryAndInstrumentCopies copies (*this);
    // A structured binding will do here because none of the lambdas below use these names.
    auto& [uuid, preset, local, name, theirs] = copies;
    // The instrument's copy has other line ends than the library's.
    const auto text = MediaEntry::toFileText (theirs.valueTree).replace ("\r\n", "\n");
    // The length leaves out the terminating zero, so the bytes are exactly those of the text.
    const Bytes lineFeeds (text.toRawUTF8(), text.toRawUTF8() + text.getNumBytesAsUTF8());
    files.addFile ("/Presets/Bass", name, lineFeeds);
    forget();

    std::atomic<int> completed { 0 };
    const auto fetch = [&] (const juce::ValueTree& tree)
    {
        const int done = completed.load();
        transfers.fetchPresetFile (
            LumoMode::Bass, tree, {}, [&] { ++completed; }, false);
        ASSERT_TRUE (MessageLoopWait::until ([&] { return completed.load() == done + 1; }, 30000));
        ASSERT_TRUE (linkIdle());
    };
    // Gives -1 when the index has no location left for the preset, which tells "not recorded"
    // apart from a stored CRC of 0.
    const auto crcRecorded = [&] (const juce::Uuid& id) -> int
    {
        const auto entry = presets.getEntry (id);
        return entry.getNumChildren() == 0 ? -1 : (int) entry.getChild (0).getProperty (MediaLocations::crcId);
    };

    fetch (preset.valueTree);
    // The bytes are kept as they came. Saving the parsed preset again would bring back the
    // library's line ends, and the two CRCs would then differ for the same preset.
    EXPECT_EQ (bytesOf (local), lineFeeds);
    EXPECT_EQ (crcRecorded (uuid), (int) SimulatedFileSystem::crcOf (lineFeeds)) << "the two copies' CRCs agree";
    EXPECT_FALSE (transfers.lastOperationFailed());

    // A replacement that cannot be written (a folder holds the library
    // copy's name) is a failure, not a success.
    ASSERT_TRUE (local.deleteFile());
    // The folder has something in it, so a file can't take its place by rename. The read itself
    // succeeds and the failure comes at the last step.
    ASSERT_TRUE (local.getChildFile ("inside").create().wasOk());
    fetch (preset.valueTree);
    EXPECT_TRUE (transfers.lastOperationFailed());
    EXPECT_EQ (log.count ("ERROR --- the copy of " + local.getFileName() +
                          " read from the instrument could not replace the library copy"),
               1);
    EXPECT_TRUE (local.isDirectory());
    // With a folder in the file's place there is nothing to take a CRC from, so the location
    // leaves the index and doesn't keep its old value.
    EXPECT_EQ (crcRecorded (uuid), -1);
    ASSERT_TRUE (local.deleteRecursively());

    // The library copy is gone and so is the instrument's: nothing is recorded.
    const juce::Uuid missing;
    PresetEntry gone (namedPreset ("Gone", missing));
    const auto goneFile =
        local.getSiblingFile (makeFileNameWithUUID ("Gone", PresetEntry::fileExtension, 255, missing));
    // The index names a file that was never written, and the instrument has none either. The fetch
    // has to remove this entry instead of leaving it with its CRC of 0.
    presets.addOrUpdateEntry (missing, juce::URL (goneFile), 0);
    fetch (gone.valueTree);
    EXPECT_FALSE (goneFile.exists());
    EXPECT_EQ (crcRecorded (missing), -1);
    EXPECT_TRUE (transfers.lastOperationFailed());
}

TEST_F (PresetTransfers, AFetchIntoACacheOnAnotherFileSystemReplacesTheLibraryCopyInOneStep)
{
    const OtherFileSystemFolder cache;
    if (! cache.isApartFrom (home.getFolder()))
        GTEST_SKIP() << "no second file system on this machine";
    const juce::String homeCache (std::getenv ("XDG_CACHE_HOME"));
    // The temporary preset file now lies on another file system, and a rename can't cross from one
    // to the other. The new copy has to reach the library's file system first and be renamed
    // there.
    setenv ("XDG_CACHE_HOME", cache.getFolder().getFullPathName().toRawUTF8(), 1);
    // A scope guard: the deleter puts the variable back however the test ends, a failed assertion
    // included. The pointer is never used, but it can't be null, since unique_ptr doesn't run its
    // deleter for a null pointer.
    const std::unique_ptr<void, std::function<void (void*)>> restore (
        this, [homeCache] (void*) { setenv ("XDG_CACHE_HOME", homeCache.toRawUTF8(), 1); });

    LibraryAndInstrumentCopies copies (*this);
    const auto theirFile = home.getFolder().getChildFile ("theirs.nuvrapreset");
    ASSERT_TRUE (copies.theirs.saveToDisk (theirFile).wasOk());
    files.addFile ("/Presets/Bass", copies.name, bytesOf (theirFile));
    std::atomic<int> completed { 0 };
    const DeletionsIn deletions (copies.local.getParentDirectory());
    transfers.fetchPresetFile (
        LumoMode::Bass, copies.preset.valueTree, {}, [&] { ++completed; }, false);
    ASSERT_TRUE (MessageLoopWait::until ([&] { return completed.load() == 1; }, 30000));
    ASSERT_TRUE (linkIdle());

    // Never deleted nor written in place: the new copy is renamed over it.
    EXPECT_EQ (bytesOf (copies.local), bytesOf (theirFile));
    EXPECT_EQ (deletions.take(), juce::StringArray());
    // The copy brought over from the other file system may not stay behind under a second name
    // beside the preset.
    EXPECT_EQ (copies.local.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1);
    EXPECT_EQ (Pathfinder::getTempContentFolder().getNumberOfChildFiles (juce::File::findFiles), 0);
    EXPECT_FALSE (transfers.lastOperationFailed());
}

TEST_F (PresetTransfers, NamesThatChooseAPathAreRefusedAndTheTransferStillCompletes)
{
    LogLineRecorder log;
    const juce::Uuid uuid, s1;
    PresetEntry preset (namedPreset ("Warm", uuid));
    const auto a = sample ("Kit", "A", s1);
    // Both parts try to leave the sample folder, the set with ".." and the file name with
    // "../../". The name still carries a real UUID, so the path is the one thing wrong with it.
    addSound (preset, "..", "../../x_" + s1.toString() + ".wav");
    savePreset (preset, uuid);
    // With its local copy out of the index the sample counts as not on the computer, so the fetch
    // has to deal with the bad name instead of passing over the sample.
    samples.removeLocation (s1, juce::URL (a));
    forget();

    // Sending or reading a file the instrument would refuse sends nothing at all.
    const auto odd = home.getFolder().getChildFile ("has blank.nuvrapreset");
    // Sending a preset cleans a blank out of the name, but sendFileToPavona, called directly,
    // refuses such a name and returns false.
    odd.replaceWithText ("x");
    EXPECT_FALSE (transfers.sendFileToPavona ("/Presets/Bass", odd));
    EXPECT_FALSE (transfers.readFileFromPavona ("/Presets/../..", "x", "/tmp/x"));

    std::atomic<int> completed { 0 };
    transfers.fetchPresetSamples (preset.valueTree, {}, [&] { ++completed; });
    // The skipped sample leaves the token as the one write, so the caller still gets its
    // completion.
    EXPECT_EQ (writes->take(), "requestUserCallback");
    ASSERT_TRUE (MessageLoopWait::until ([&] { return completed.load() == 1; }, 30000));
    EXPECT_EQ (log.count ("ERROR --- skipping sample"), 1);
    // The token came back behind everything queued before it: nothing was.
    EXPECT_EQ (commandsReceived(), "");

    // A preset without samples still completes, at once.
    PresetEntry plain (LumoMode::Lead);
    // With no samples there is no token to wait for: the callback runs before the call returns,
    // which is why the count is checked without a wait.
    transfers.fetchPresetSamples (plain.valueTree, {}, [&] { ++completed; });
    EXPECT_EQ (completed.load(), 2);
    EXPECT_EQ (writes->take(), "");
}

TEST_F (PresetTransfers, APresetWithoutSamplesCompletesWhenTheInstrumentRefusesIt)
{
    const juce::Uuid uuid;
    PresetEntry preset (namedPreset ("Warm", uuid));
    const auto local = savePreset (preset, uuid);
    forget();
    // Scripts an error for file command 1, the one labelled "open-write", so the preset is refused
    // before any of its data is stored.
    instrument.scriptAckError (SimulatedInstrument::typeSet, PavonaComm::kGroupFile, 1,
                               SimulatedFileSystem::errorDirectoryNotFound);

    std::atomic<int> started { 0 }, completed { 0 };
    transfers.sendPresetFiles (
        LumoMode::Bass, preset.valueTree, serial, [&] { ++started; }, [&] { ++completed; });
    // The completion hangs on the token and not on the success of the open, so a refused preset
    // doesn't leave the caller waiting.
    ASSERT_TRUE (MessageLoopWait::until ([&] { return completed.load() == 1; }, 30000));
    EXPECT_EQ (started.load(), 1);
    ASSERT_TRUE (linkIdle());
    EXPECT_FALSE (files.getFile ("/Presets/Bass", local.getFileName().toStdString()).has_value());
    EXPECT_TRUE (CommProperties::getCriticalCommsErrors().contains ("kFileOpenForWrite failed"));
    EXPECT_EQ (completed.load(), 1);
}

TEST_F (PresetTransfers, TokensAreUniqueAndAnotherInterfacesTokenIsIgnored)
{
    PresetLibraryInterface other;
    // Both interfaces work on the same trees, so each of them sees the token of the other come
    // back and has to tell it from its own.
    other.init (trees.persistent, trees.runtime);
    EXPECT_NE (other.getToken(), transfers.getToken());

    PresetEntry withSamples (LumoMode::Lead);
    // No index knows this sample. The file name carries the UUID after the underscore, and the set
    // and name alone are enough to find it on the instrument.
    addSound (withSamples, "Kit", "A_0123456789abcdef0123456789abcdef.wav");
    files.addFolder ("/SamplePools/User/Kit");
    files.addFile ("/SamplePools/User/Kit", "A_0123456789abcdef0123456789abcdef.wav", { 'R', 'I', 'F', 'F' });
    std::atomic<int> mine { 0 }, theirs { 0 };
    transfers.fetchPresetSamples (withSamples.valueTree, {}, [&] { ++mine; });
    // Started before the first fetch has completed, so both tokens are under way together.
    other.fetchPresetSamples (withSamples.valueTree, {}, [&] { ++theirs; });
    ASSERT_TRUE (MessageLoopWait::until ([&] { return mine.load() == 1 && theirs.load() == 1; }, 30000));
    ASSERT_TRUE (linkIdle());
    // Checked again after the link is idle: an interface that took the other's token for its own
    // would have counted twice.
    EXPECT_EQ (mine.load(), 1);
    EXPECT_EQ (theirs.load(), 1);
    EXPECT_EQ (bytesOf (Pathfinder (Pathfinder::userDocuments, "Common")
                            .getSamplePath ("User", false)
                            .getChildFile ("Kit/A_0123456789abcdef0123456789abcdef.wav")),
               (Bytes { 'R', 'I', 'F', 'F' }));
}

TEST_F (PresetTransfers, APresetLargerThanAnyIsNeitherSentNorRecordedInTheIndex)
{
    LogLineRecorder log;
    LibraryAndInstrumentCopies copies (*this);
    auto& [uuid, preset, local, name, theirs] = copies;
    // Grows the saved preset to one byte over the largest size accepted, as the size check at the
    // end shows. The index entry still holds the CRC from before.
    ASSERT_TRUE (OversizedItemFile::grow (local, "PresetEntry"));
    forget();

    // Refused as the file is read, before any command is queued, so the instrument receives
    // nothing, not even an open.
    EXPECT_FALSE (transfers.sendFileToPavona ("/Presets/Bass", local));
    EXPECT_EQ (log.count ("ERROR --- could not read " + local.getFullPathName()), 1);
    ASSERT_TRUE (linkIdle());
    EXPECT_EQ (commandsReceived(), "");

    // The instrument's copy is no preset: the library's stays, and is read
    // back for the index as a preset is read.
    files.addFile ("/Presets/Bass", name, { '<', 'x' });
    std::atomic<int> completed { 0 };
    transfers.fetchPresetFile (
        LumoMode::Bass, preset.valueTree, {}, [&] { ++completed; }, false);
    ASSERT_TRUE (MessageLoopWait::until ([&] { return completed.load() == 1; }, 30000));
    EXPECT_EQ (local.getSize(), MediaEntry::maxFileBytes + 1);
    // The library file stays on disk, but it is too large to be read as a preset, so its location
    // is dropped instead of keeping a CRC that no longer fits.
    EXPECT_EQ (presets.getEntry (uuid).getNumChildren(), 0);
    EXPECT_EQ (log.count ("ERROR --- the read of " + local.getFileName() + " from the instrument brought no file"), 1);
}
