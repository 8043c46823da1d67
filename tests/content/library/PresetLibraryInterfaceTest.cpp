#include "content/library/MediaManager.h"
#include "content/library/PresetLibraryInterface.h"
#include "foundation/FileNames.h"
#include "foundation/Pathfinder.h"
#include "foundation/TemporaryHome.h"
#include "support/LogLineRecorder.h"
#include "support/MessageLoopWait.h"

#include <gtest/gtest.h>

namespace
{
using P = LumoDeviceProperties;

/** Stands in for the second-generation protocol: carries out the file
    properties of the state tree on a folder that plays the instrument's file
    system, records every command in order, and hands each completion token
    back on the message thread as the connection does. */
struct InstrumentStandIn
{
    juce::File root;
    P device { P::LumoDevicePropertiesId };
    CommProperties comm;
    juce::StringArray events;
    juce::File openForWrite, openForRead, readTarget;

    InstrumentStandIn (const juce::ValueTree& runtime, const juce::File& folder) : root (folder)
    {
        device.wrap (runtime);
        comm.wrap (runtime);
        device.onFileOpenForWrite = [this] (juce::String f, juce::String n)
        {
            events.add ("open-write " + f + "|" + n);
            openForWrite = root.getChildFile (f.substring (1)).getChildFile (n);
        };
        device.onFileWrite = [this] (P::ByteList bytes)
        {
            events.add ("write " + juce::String ((int) bytes.size()));
            openForWrite.getParentDirectory().createDirectory();
            openForWrite.replaceWithData (bytes.data(), bytes.size());
        };
        device.onFileClose = [this] { events.add ("close"); };
        device.onFileCreateDirectory = [this] (juce::String f)
        {
            events.add ("mkdir " + f);
            root.getChildFile (f.substring (1)).createDirectory();
        };
        device.onFileDeleteFile = [this] (juce::String f, juce::String n)
        {
            events.add ("delete " + f + "|" + n);
            root.getChildFile (f.substring (1)).getChildFile (n).deleteFile();
        };
        device.onFileListDirectory = [this] (juce::String f) { events.add ("list " + f); };
        device.onFileOpenForRead = [this] (juce::String f, juce::String n)
        {
            events.add ("open-read " + f + "|" + n);
            openForRead = root.getChildFile (f.substring (1)).getChildFile (n);
        };
        device.onFileReadSetLocalFile = [this] (juce::String path) { readTarget = juce::File (path); };
        device.onFileRead = [this]
        {
            events.add ("read");
            if (failReads)
                return;
            openForRead.copyFileTo (readTarget);
        };
        device.onRequestPresetDirWriteCounter = [this] { events.add ("preset counter"); };
        device.onRequestSamplePoolDirWriteCounter = [this] { events.add ("sample counter"); };
        device.onAssignPresetToSlot = [this] (LumoMode::ModeId part, juce::String file, juce::uint8 slot)
        { events.add ("assign " + juce::String ((int) part) + " " + file + " " + juce::String ((int) slot)); };
        device.onSelectPresetSlot = [this] (LumoMode::ModeId part, juce::uint8 slot)
        { events.add ("select " + juce::String ((int) part) + " " + juce::String ((int) slot)); };
        comm.onRequestUserCallback = [this] (juce::int64 token)
        {
            events.add ("token");
            juce::MessageManager::callAsync (
                [this, token]
                {
                    ValueTreeWrapper::ScopedAnnounceUnchanged announce (comm);
                    comm.setValue (token, CommProperties::UserCallbackPropertyId, false);
                });
        };
        device.valueTree.addListener (&device);
        comm.valueTree.addListener (&comm);
    }

    ~InstrumentStandIn()
    {
        device.valueTree.removeListener (&device);
        comm.valueTree.removeListener (&comm);
    }

    juce::String take()
    {
        const auto text = events.joinIntoString (", ");
        events.clear();
        return text;
    }

    bool failReads = false;
};

struct Transfers
{
    TemporaryHome home;
    juce::ValueTree persistent { "PavonaType" }, runtime { "PavonaType" };
    MediaLocations presets { MediaLocations::PresetLocationsId }, samples { MediaLocations::SampleLocationsId };
    DirectoryCounters counters;
    std::unique_ptr<InstrumentStandIn> instrument;
    PresetLibraryInterface transfers;

    Transfers()
    {
        presets.wrapOrCreate (persistent);
        samples.wrapOrCreate (persistent);
        counters.wrapOrCreate (persistent);
        counters.addOrSetDeviceDirCounter ("S", DirectoryCounters::presetDirId, 3);
        CommProperties comm;
        comm.wrapOrCreate (runtime);
        comm.setValue (juce::String ("S"), CommProperties::HardwareSerialNumberId, true);
        P device (P::LumoDevicePropertiesId);
        device.wrapOrCreate (runtime);
        PresetLibrary library;
        library.wrapOrCreate (runtime);
        instrument = std::make_unique<InstrumentStandIn> (runtime, home.getFolder().getChildFile ("instrument"));
        transfers.init (persistent, runtime);
    }

    juce::File sample (const juce::String& set, const juce::String& name, const juce::Uuid& uuid)
    {
        const auto file = Pathfinder (Pathfinder::userDocuments, "Common")
                              .getSamplePath ("User", true)
                              .getChildFile (set)
                              .getChildFile (makeFileNameWithUUID (name, ".wav", 255, uuid));
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("RIFF " + name);
        samples.addOrUpdateEntry (uuid, juce::URL (file), 0);
        return file;
    }

    juce::File savePreset (PresetEntry& preset, const juce::Uuid& uuid)
    {
        const auto file = Pathfinder (Pathfinder::userDocuments, "Common")
                              .getPresetPath (LumoMode::Bass, true)
                              .getChildFile (makeFileNameWithUUID ("Warm", PresetEntry::fileExtension, 255, uuid));
        EXPECT_TRUE (preset.saveToDisk (file).wasOk());
        presets.addOrUpdateEntry (uuid, juce::URL (file), MediaManager::computeFileCrc (file));
        return file;
    }
};

void addSound (PresetEntry& preset, const juce::String& set, const juce::File& file)
{
    auto sound = preset.valueTree.getChildWithName (PresetEntry::SoundPresetId);
    auto sampleSet = sound.getOrCreateChildWithName (PresetEntry::SampleSet, nullptr);
    sampleSet.appendChild (juce::ValueTree (PresetEntry::SampledSound)
                               .setProperty (PresetEntry::fileNameId, file.getFileName(), nullptr)
                               .setProperty (PresetEntry::subdirectoryId, set, nullptr),
                           nullptr);
}

bool sameBytes (const juce::File& a, const juce::File& b)
{
    juce::MemoryBlock x, y;
    return a.loadFileAsData (x) && b.loadFileAsData (y) && x == y;
}

TEST (PresetLibraryInterface, SendsMissingSamplesThenThePresetThenListsMarksAndActivates)
{
    Transfers t;
    const juce::Uuid uuid, s1, s2, s3;
    PresetEntry preset (LumoMode::Bass);
    preset.setValue (juce::String ("Warm"), MediaEntry::nameId, true);
    preset.setValue (uuid.toString(), MediaEntry::uuidId, true);
    const auto a = t.sample ("Kit", "A", s1), b = t.sample ("Kit", "B", s2), c = t.sample ("Kit", "C", s3);
    for (const auto& f : { a, b, c })
        addSound (preset, "Kit", f);
    // The second sample is already on the instrument.
    t.samples.addOrUpdateEntry (s2, juce::URL ("lumo://S/SamplePools/User/Kit/" + b.getFileName()), 0);
    const auto local = t.savePreset (preset, uuid);

    int started = 0, completed = 0;
    t.transfers.sendPresetFiles (LumoMode::Bass, preset.valueTree, "S", [&] { ++started; }, [&] { ++completed; });
    EXPECT_EQ (started, 1);
    EXPECT_EQ (t.instrument->take(),
               "mkdir /SamplePools/User/Kit, open-write /SamplePools/User/Kit|" + a.getFileName() + ", write " +
                   juce::String (a.getSize()) + ", close, open-write /SamplePools/User/Kit|" + c.getFileName() +
                   ", write " + juce::String (c.getSize()) + ", close, open-write /Presets/Bass|" +
                   local.getFileName() + ", write " + juce::String (local.getSize()) + ", close, token");

    ASSERT_TRUE (MessageLoopWait::until ([&] { return completed == 1; }, 10000));
    EXPECT_EQ (t.instrument->take(), "list /Presets/Bass, preset counter, list /SamplePools/User/Kit, "
                                     "sample counter, assign 1 " + local.getFileName() + " 1, select 1 1");
    EXPECT_TRUE (t.counters.getSkipDirScan ("S", DirectoryCounters::skipPresetDirScanId));
    const auto onInstrument = t.instrument->root;
    EXPECT_TRUE (sameBytes (onInstrument.getChildFile ("Presets/Bass").getChildFile (local.getFileName()), local));
    EXPECT_TRUE (sameBytes (onInstrument.getChildFile ("SamplePools/User/Kit").getChildFile (a.getFileName()), a));
    EXPECT_FALSE (onInstrument.getChildFile ("SamplePools/User/Kit").getChildFile (b.getFileName()).exists());
}

TEST (PresetLibraryInterface, SameCopySendsNothingAndADifferentOneIsDeletedFirst)
{
    Transfers t;
    const juce::Uuid uuid;
    PresetEntry preset (LumoMode::Bass);
    preset.setValue (uuid.toString(), MediaEntry::uuidId, true);
    const auto local = t.savePreset (preset, uuid);
    const juce::URL onDevice ("lumo://S/Presets/Bass/" + local.getFileName());
    t.presets.addOrUpdateEntry (uuid, onDevice, MediaManager::computeFileCrc (local));

    int completed = 0;
    t.transfers.sendPresetFiles (LumoMode::Bass, preset.valueTree, "S", {}, [&] { ++completed; });
    ASSERT_TRUE (MessageLoopWait::until ([&] { return completed == 1; }, 10000));
    EXPECT_EQ (t.instrument->take(), "token, list /Presets/Bass, preset counter, assign 1 " + local.getFileName() +
                                         " 1, select 1 1");

    t.presets.addOrUpdateEntry (uuid, onDevice, 1);
    t.transfers.sendPresetFiles (LumoMode::Bass, preset.valueTree, "S", {}, [&] { ++completed; });
    EXPECT_TRUE (t.instrument->take().startsWith ("delete /Presets/Bass|" + local.getFileName() +
                                                  ", open-write /Presets/Bass|" + local.getFileName()));
    ASSERT_TRUE (MessageLoopWait::until ([&] { return completed == 2; }, 10000));
}

TEST (PresetLibraryInterface, FetchReplacesTheLibraryCopyOnlyWithAUsableRead)
{
    Transfers t;
    LogLineRecorder log;
    const juce::Uuid uuid;
    PresetEntry preset (LumoMode::Bass);
    preset.setValue (juce::String ("Warm"), MediaEntry::nameId, true);
    preset.setValue (uuid.toString(), MediaEntry::uuidId, true);
    const auto local = t.savePreset (preset, uuid);

    // The instrument's version differs in its name.
    PresetEntry theirs (preset.valueTree.createCopy());
    theirs.setValue (juce::String ("Theirs"), MediaEntry::nameId, true);
    const auto onInstrument = t.instrument->root.getChildFile ("Presets/Bass").getChildFile (local.getFileName());
    ASSERT_TRUE (theirs.saveToDisk (onInstrument).wasOk());

    int completed = 0;
    t.transfers.fetchPresetFile (LumoMode::Bass, preset.valueTree, {}, [&] { ++completed; }, false);
    ASSERT_TRUE (MessageLoopWait::until ([&] { return completed == 1; }, 10000));
    EXPECT_TRUE (sameBytes (local, onInstrument));
    EXPECT_EQ (local.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1);
    EXPECT_EQ ((int) t.presets.getEntry (uuid).getChild (0).getProperty (MediaLocations::crcId),
               (int) MediaManager::computeFileCrc (local));

    // A read the instrument fails leaves the library copy byte for byte.
    juce::MemoryBlock before;
    local.loadFileAsData (before);
    t.instrument->failReads = true;
    t.transfers.fetchPresetFile (LumoMode::Bass, preset.valueTree, {}, [&] { ++completed; }, false);
    ASSERT_TRUE (MessageLoopWait::until ([&] { return completed == 2; }, 10000));
    juce::MemoryBlock after;
    local.loadFileAsData (after);
    EXPECT_TRUE (before == after);
    EXPECT_EQ (local.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1);
    EXPECT_EQ (log.count ("ERROR --- the copy of " + local.getFileName()), 1);
    EXPECT_TRUE (t.transfers.lastOperationFailed());
}

TEST (PresetLibraryInterface, NamesThatChooseAPathAreRefusedAndTheTransferStillCompletes)
{
    Transfers t;
    LogLineRecorder log;
    const juce::Uuid uuid, s1;
    PresetEntry preset (LumoMode::Bass);
    preset.setValue (uuid.toString(), MediaEntry::uuidId, true);
    const auto a = t.sample ("Kit", "A", s1);
    auto sampleSet = preset.valueTree.getChildWithName (PresetEntry::SoundPresetId)
                         .getOrCreateChildWithName (PresetEntry::SampleSet, nullptr);
    sampleSet.appendChild (juce::ValueTree (PresetEntry::SampledSound)
                               .setProperty (PresetEntry::fileNameId, "../../x_" + s1.toString() + ".wav", nullptr)
                               .setProperty (PresetEntry::subdirectoryId, "..", nullptr),
                           nullptr);
    t.savePreset (preset, uuid);
    t.samples.removeLocation (s1, juce::URL (a));

    int completed = 0;
    t.transfers.fetchPresetSamples (preset.valueTree, {}, [&] { ++completed; });
    EXPECT_EQ (t.instrument->take(), "token");
    ASSERT_TRUE (MessageLoopWait::until ([&] { return completed == 1; }, 10000));
    EXPECT_EQ (log.count ("ERROR --- skipping sample"), 1);

    // Sending a file the instrument would refuse sends nothing at all.
    const auto odd = t.home.getFolder().getChildFile ("has blank.nuvrapreset");
    odd.replaceWithText ("x");
    EXPECT_FALSE (t.transfers.sendFileToPavona ("/Presets/Bass", odd));
    EXPECT_FALSE (t.transfers.readFileFromPavona ("/Presets/../..", "x", "/tmp/x"));
    EXPECT_EQ (t.instrument->take(), "");

    // A preset without samples still completes.
    PresetEntry plain (LumoMode::Lead);
    t.transfers.fetchPresetSamples (plain.valueTree, {}, [&] { ++completed; });
    EXPECT_EQ (completed, 2);
}

TEST (PresetLibraryInterface, TokensAreUniqueAndAnotherInterfacesTokenIsIgnored)
{
    Transfers t;
    PresetLibraryInterface other;
    other.init (t.persistent, t.runtime);
    EXPECT_NE (other.getToken(), t.transfers.getToken());

    PresetEntry plain (LumoMode::Lead);
    int mine = 0, theirs = 0;
    PresetEntry withSamples (LumoMode::Lead);
    addSound (withSamples, "Kit", juce::File ("/x/A_0123456789abcdef0123456789abcdef.wav"));
    t.transfers.fetchPresetSamples (withSamples.valueTree, {}, [&] { ++mine; });
    other.fetchPresetSamples (withSamples.valueTree, {}, [&] { ++theirs; });
    ASSERT_TRUE (MessageLoopWait::until ([&] { return mine == 1 && theirs == 1; }, 10000));
    EXPECT_TRUE (MessageLoopWait::runPostedMessages (10000));
    EXPECT_EQ (mine, 1);
    EXPECT_EQ (theirs, 1);
}
} // namespace
