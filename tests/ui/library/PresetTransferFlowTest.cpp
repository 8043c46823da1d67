// The play, send and copy road of a preset against the simulated instrument
// over the pseudo-terminal: the flow writes the state tree, the real
// second-generation layer turns the writes into file and slot commands.
#include "ui/library/PresetTransferFlow.h"
#include "content/library/MediaManager.h"
#include "foundation/FileNames.h"
#include "foundation/LumoAppProperties.h"
#include "foundation/Pathfinder.h"
#include "support/DialogTestSupport.h"
#include "support/FolderKeepingItsEntries.h"
#include "support/InstrumentStateWrites.h"
#include "support/LogLineRecorder.h"
#include "support/OtherFileSystemFolder.h"
#include "support/PavonaCommFixture.h"
#include "support/TemporaryHome.h"
#include "ui/framework/BrenvikViewProperties.h"
#include "ui/framework/MessageDialogProperties.h"
#include "ui/framework/OkCancelDialogContext.h"
#include "ui/framework/ProgressDialog.h"
#include "ui/library/MetadataContentBase.h"
#include "ui/library/MetadataDialog.h"
#include "ui/library/MetadataViewerDialogContent.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>

namespace
{
using P = LumoDeviceProperties;
using Bytes = std::vector<uint8_t>;

// A file that is missing or cannot be read gives an empty vector, so comparing with known content
// also proves that the file exists.
Bytes bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return Bytes ((const uint8_t*) block.getData(), (const uint8_t*) block.getData() + block.getSize());
}

// The byte count leaves out the terminating zero, so the result equals what a file holding just
// this text would contain.
Bytes bytesOf (const juce::String& text)
{
    return Bytes (text.toRawUTF8(), text.toRawUTF8() + text.getNumBytesAsUTF8());
}

// Joins the simulated instrument to the app's library, location indexes and transfer layer. A test
// places copies on one or both sides, calls run, and then checks three things: the commands
// recorded in writes, the callbacks counted in started, completed and done, and the files that
// ended up on either side. Transfers finish later, so completes and linkIdle come before any look
// at the results.
struct PresetFlow : public PavonaCommFixture
{
    void SetUp() override
    {
        PavonaCommFixture::SetUp();
        // A fatal assertion leaves only the function it is in, so a failed base set-up has to be
        // checked for here, and again after connecting.
        if (HasFatalFailure())
            return;
        // The user pool exists on the instrument before the connection is made; the set folders
        // below it are left to each test.
        files.addFolder ("/SamplePools/User");
        presets.wrapOrCreate (trees.persistent);
        samples.wrapOrCreate (trees.persistent);
        counters.wrapOrCreate (trees.persistent);
        app.wrapOrCreate (trees.persistent);
        app.setCommType (SerialCommType);
        library.wrapOrCreate (trees.runtime);
        startAndConnect();
        if (HasFatalFailure())
            return;
        serial = comms.getHardwareSerialNumber();
        counters.addOrSetDeviceDirCounter (serial, DirectoryCounters::presetDirId, 3);
        counters.addOrSetDeviceDirCounter (serial, DirectoryCounters::samplePoolDirId, 3);
        transfers.init (trees.persistent, trees.runtime);
        // Made last, so the writes of connecting and setting up are not in the first list a test
        // takes.
        writes = std::make_unique<InstrumentStateWrites> (trees.runtime);
    }

    void TearDown() override
    {
        // The recorder goes first, so it is no longer listening to the runtime tree while the base
        // takes the connection down.
        writes.reset();
        PavonaCommFixture::TearDown();
    }

    static Pathfinder common() { return Pathfinder (Pathfinder::userDocuments, "Common"); }

    /** A bass preset in the library, with sounds of the given sets. */
    juce::ValueTree addPreset (const juce::String& name,
                               const std::vector<std::pair<juce::String, juce::Uuid>>& sounds = {})
    {
        // Every call makes a fresh uuid, so two presets of the same name stay distinct. The preset
        // is fetched from the library again by that uuid, and tests work with what the library
        // hands back.
        PresetEntry preset (LumoMode::Bass);
        preset.setValue (name, MediaEntry::nameId, true);
        preset.setValue (juce::Uuid().toString(), MediaEntry::uuidId, true);
        auto sampleSet = preset.valueTree.getChildWithName (PresetEntry::SoundPresetId)
                             .getOrCreateChildWithName (PresetEntry::SampleSet, nullptr);
        // Each pair becomes one sound: the set is its subdirectory and the uuid is part of its
        // file name. { "Kit", a } therefore refers to Kit/ followed by sampleName (a), the same
        // path localSample writes to.
        for (const auto& [set, uuid] : sounds)
            sampleSet.appendChild (juce::ValueTree (PresetEntry::SampledSound)
                                       .setProperty (PresetEntry::fileNameId, sampleName (uuid), nullptr)
                                       .setProperty (PresetEntry::subdirectoryId, set, nullptr),
                                   nullptr);
        library.add (preset, LumoMode::Bass);
        return library.getPreset (uuidOf (preset.valueTree));
    }

    static juce::Uuid uuidOf (const juce::ValueTree& tree) { return juce::Uuid (tree[MediaEntry::uuidId].toString()); }
    static juce::String sampleName (const juce::Uuid& uuid) { return makeFileNameWithUUID ("S", ".wav", 255, uuid); }
    // Files on both sides take their name from here, so the local and the instrument's copy of a
    // preset share one name and differ only in folder.
    static juce::String fileNameOf (const juce::ValueTree& preset)
    {
        return makeFileNameWithUUID (preset[MediaEntry::nameId].toString(), PresetEntry::fileExtension, 255,
                                     uuidOf (preset));
    }

    // The checksum is taken from the file after it is written, so the index describes the bytes on
    // disk. The save is checked with EXPECT because a fatal assertion cannot be used in a function
    // that returns a value.
    juce::File saveLocally (const juce::ValueTree& preset)
    {
        const auto file = common().getPresetPath (LumoMode::Bass, true).getChildFile (fileNameOf (preset));
        PresetEntry entry (preset);
        EXPECT_TRUE (entry.saveToDisk (file).wasOk());
        presets.addOrUpdateEntry (uuidOf (preset), juce::URL (file), MediaManager::computeFileCrc (file));
        return file;
    }

    juce::File localSample (const juce::String& set, const juce::Uuid& uuid)
    {
        const auto file = common().getSamplePath ("User", true).getChildFile (set).getChildFile (sampleName (uuid));
        file.getParentDirectory().createDirectory();
        // The uuid in the content makes every sample's bytes different, so a transfer that mixed
        // up two samples would show in a byte comparison.
        file.replaceWithText ("RIFF " + uuid.toString());
        samples.addOrUpdateEntry (uuid, juce::URL (file), 0);
        return file;
    }

    /** Puts the bytes on the instrument as the preset's copy and indexes it. */
    void placeOnInstrument (const juce::ValueTree& preset, const Bytes& bytes, juce::uint16 crc)
    {
        // The checksum is the caller's and is not computed from the bytes. A test can thus have
        // the copies count as equal, by passing the local file's checksum, or as different, by
        // passing a number such as 1.
        files.addFile ("/Presets/Bass", fileNameOf (preset).toStdString(), bytes);
        presets.addOrUpdateEntry (uuidOf (preset),
                                  juce::URL ("lumo://" + serial + "/Presets/Bass/" + fileNameOf (preset)), crc);
    }

    // Worked out anew on each call from the indexes, the runtime tree and the current link type,
    // so a change to any of them shows in the next call.
    MediaLocations::TransferCodeDirections codesOf (const juce::ValueTree& preset) const
    {
        return presets.getTransferCode (trees.runtime, app.getCommType(), preset);
    }

    /** Runs the flow with callables that count and keep what they are handed. */
    void run (TransferDirection direction, const juce::ValueTree& preset,
              std::optional<MediaLocations::TransferCodeDirections> codes = {})
    {
        // Codes passed in are used as they are; otherwise they are worked out at this moment,
        // after the test has placed its copies.
        PresetTransferFlow::handlePlayPresetAction (
            direction, transfers, LumoMode::Bass, uuidOf (preset), trees.persistent, trees.runtime,
            codes ? *codes : codesOf (preset), [this] { ++started; }, [this] { ++completed; },
            [this] (juce::ValueTree view)
            {
                opened.push_back (view);
                OkCancelDialogContext context;
                context.wrap (view);
                // Only a view that carries an OK/Cancel context fills the two callables. For any
                // other view, such as a plain message, they keep what they held before.
                if (context.isBound())
                {
                    // The dialog copies its callables while it is built, during this call.
                    okFunction = context.getOkFunction();
                    cancelFunction = context.getCancelFunction();
                }
            },
            [this] { ++done; });
    }

    /** The file in the bass part's activation slot. */
    juce::String loadedName()
    {
        // Reads the entry at index 1 of the bass list. If the list or the entry does not exist,
        // the result is an empty string and not a failure.
        return state()
            .loadedPresets.valueTree.getChildWithName (PavonaLoadedPresets::getListId (LumoMode::Bass))
            .getChild (1)[PavonaLoadedPresets::PresetFilenamePropertyId]
            .toString();
    }

    bool completes (int count)
    {
        // The count runs on over the whole test, so the second run in a test waits for 2. The
        // comparison is exact, and the wait gives up after 30 seconds.
        return MessageLoopWait::until ([&] { return completed.load() == count; }, 30000);
    }

    TemporaryHome home;
    MediaLocations presets { MediaLocations::PresetLocationsId }, samples { MediaLocations::SampleLocationsId };
    DirectoryCounters counters;
    LumoAppProperties app;
    PresetLibrary library;
    PresetLibraryInterface transfers;
    std::unique_ptr<InstrumentStateWrites> writes;
    juce::String serial;
    int started = 0, done = 0;
    // Counted apart from done: a transfer ends by raising this one, while done is raised when a
    // preset is activated without a transfer.
    std::atomic<int> completed { 0 };
    std::vector<juce::ValueTree> opened;
    std::function<void()> okFunction, cancelFunction;
};
} // namespace

// Three of the four samples exist only on the computer. The recorded commands show that each
// folder is created once, that the preset follows its samples, and that it is activated only after
// the transfer has completed.
TEST_F (PresetFlow, SendsTheMissingSamplesOncePerFolderThenListsMarksAndActivates)
{
    const juce::Uuid a, b, c, kept;
    auto preset = addPreset ("Warm", { { "Kit", a }, { "Kit", b }, { "Pads", c }, { "Kit", kept } });
    const auto fa = localSample ("Kit", a), fb = localSample ("Kit", b), fc = localSample ("Pads", c);
    localSample ("Kit", kept);
    // A second location under the same uuid puts this sample on the instrument as well. It is the
    // one that must be absent from the commands below.
    samples.addOrUpdateEntry (kept, juce::URL ("lumo://" + serial + "/SamplePools/User/Kit/" + sampleName (kept)), 0);
    const auto local = saveLocally (preset);
    ASSERT_EQ (codesOf (preset).toDevice, MediaLocations::sendToDevice);

    run (TransferDirection::toDevice, preset);
    EXPECT_EQ (started, 1);
    // Spells out the commands expected for one file, with folder and file name divided by a bar as
    // the recorder writes them.
    const auto sent = [] (const juce::String& folder, const juce::File& f)
    { return "fileOpenForWrite " + folder + "|" + f.getFileName() + ", fileWrite, fileClose"; };
    // Taken directly after run, before any waiting: the whole transfer is already queued at this
    // point, in this order. The preset comes last so that its samples precede it, and the callback
    // request marks the end.
    EXPECT_EQ (writes->take(), "fileCreateDirectory /SamplePools/User/Kit, " + sent ("/SamplePools/User/Kit", fa) +
                                   ", " + sent ("/SamplePools/User/Kit", fb) +
                                   ", fileCreateDirectory /SamplePools/User/Pads, " +
                                   sent ("/SamplePools/User/Pads", fc) + ", " + sent ("/Presets/Bass", local) +
                                   ", requestUserCallback");
    ASSERT_TRUE (completes (1));
    // Holds only what was written since the previous take. The changed folders are listed and
    // their counters requested before the slot is assigned, and the slot is assigned before it is
    // selected.
    EXPECT_EQ (writes->take(), "fileListDirectory /Presets/Bass, RequestPresetDirWriteCounterPropertyId, "
                               "fileListDirectory /SamplePools/User/Kit, fileListDirectory /SamplePools/User/Pads, "
                               "RequestSamplePoolDirWriteCounterPropertyId, AssignBassPresetToSlotProperty, "
                               "SelectBassPresetSlotProperty");
    // Completion is reported before the last commands have been carried out, so the link has to
    // fall idle before the instrument's files are compared.
    ASSERT_TRUE (linkIdle());
    EXPECT_EQ (files.getFile ("/SamplePools/User/Kit", fb.getFileName().toStdString()), bytesOf (fb));
    EXPECT_EQ (files.getFile ("/SamplePools/User/Pads", fc.getFileName().toStdString()), bytesOf (fc));
    EXPECT_EQ (files.getFile ("/Presets/Bass", local.getFileName().toStdString()), bytesOf (local));
    // A send reports through completed; the callback for a plain activation stays untouched.
    EXPECT_EQ (done, 0);
}

// The local file's checksum and the 1 given for the instrument's copy disagree, so the flow has to
// ask. Both answers are tried in turn through the callables that run kept from the dialog.
TEST_F (PresetFlow, TwoDifferingCopiesAskWhichToUse)
{
    auto preset = addPreset ("Warm");
    const auto local = saveLocally (preset);
    placeOnInstrument (preset, bytesOf ("old"), 1);
    ASSERT_EQ (codesOf (preset).toDevice, MediaLocations::pleaseSelectVersion);

    // OK keeps the instrument's copy: activated by name, nothing sent.
    run (TransferDirection::toDevice, preset);
    ASSERT_EQ (opened.size(), 1u);
    BrenvikViewProperties question (opened[0]);
    EXPECT_EQ (question.getViewName(), "Ok/Cancel Dialog");
    // The two answers leave the dialog differently: OK does not go back by itself, while Cancel
    // goes back two views.
    EXPECT_EQ (question.getNavigateOut(), NavigateOutProperty::dontGoBack);
    EXPECT_EQ (question.getNavigateOutFromCancel(), NavigateOutProperty::goBackTwice);
    OkCancelDialogContext context;
    context.wrap (opened[0]);
    EXPECT_EQ (context.getTitle(), "Select Preset Version");
    // Cancel is a real choice here and not a way out: it stands for the app's copy, OK for the one
    // on the instrument.
    EXPECT_EQ (context.getCancelButtonText() + "/" + context.getOkButtonText(), "App/Lumo");
    // Asking alone writes nothing to the instrument.
    EXPECT_EQ (writes->take(), "");
    ASSERT_TRUE (okFunction != nullptr && cancelFunction != nullptr);
    okFunction();
    // The instrument already has the chosen file, so assigning and selecting the slot is all that
    // is written, and it happens within the call.
    EXPECT_EQ (writes->take(), "AssignBassPresetToSlotProperty, SelectBassPresetSlotProperty");
    EXPECT_EQ (done, 1);
    EXPECT_EQ (started, 0);

    // Cancel sends the computer's copy over the other.
    cancelFunction();
    EXPECT_EQ (started, 1);
    // The old file of the same name is deleted before the new one is opened for writing.
    EXPECT_EQ (writes->take(), "fileDeleteFile /Presets/Bass|" + local.getFileName() +
                                   ", fileOpenForWrite /Presets/Bass|" + local.getFileName() +
                                   ", fileWrite, fileClose, requestUserCallback");
    ASSERT_TRUE (completes (1));
    ASSERT_TRUE (linkIdle());
    EXPECT_EQ (files.getFile ("/Presets/Bass", local.getFileName().toStdString()), bytesOf (local));
}

// Covers the two outcomes that move no files. With equal checksums the preset is activated
// straight away; over Bluetooth, a preset that would need a sample sent only gets a message.
TEST_F (PresetFlow, MatchingCopiesOnlyActivateAndBluetoothAsksForUsb)
{
    auto preset = addPreset ("Warm");
    const auto local = saveLocally (preset);
    // Same bytes and same checksum as the local file, which is what makes the code come out as
    // play.
    placeOnInstrument (preset, bytesOf (local), MediaManager::computeFileCrc (local));
    ASSERT_EQ (codesOf (preset).toDevice, MediaLocations::play);
    run (TransferDirection::toDevice, preset);
    EXPECT_EQ (writes->take(), "AssignBassPresetToSlotProperty, SelectBassPresetSlotProperty");
    EXPECT_EQ (done, 1);
    ASSERT_TRUE (linkIdle());
    // Proves that the instrument acted on the two slot writes, and not only that they were issued.
    EXPECT_EQ (loadedName(), local.getFileName());

    // A preset whose sample the instrument lacks, over a Bluetooth MIDI link: only the message, no transfer.
    app.setCommType (MidiCommType);
    // The port name is set along with the link type, since the type alone says MIDI and not that
    // it is Bluetooth.
    comms.setValue (juce::String ("Lumo 2 Bluetooth"), CommProperties::midiPortNameId, true);
    const juce::Uuid sample;
    auto onlyHere = addPreset ("Fresh", { { "Kit", sample } });
    localSample ("Kit", sample);
    saveLocally (onlyHere);
    ASSERT_EQ (codesOf (onlyHere).toDevice, MediaLocations::pleaseConnectViaUsb);
    run (TransferDirection::toDevice, onlyHere);
    // Exactly one view in the whole test, so the activation above opened none.
    ASSERT_EQ (opened.size(), 1u);
    BrenvikViewProperties message (opened[0]);
    EXPECT_EQ (message.getViewName(), "MessageDialog");
    EXPECT_EQ (message.getNavigateOut(), NavigateOutProperty::goBackTwice);
    EXPECT_EQ (opened[0]
                   .getChildWithName (
                       MessageDialogProperties::MessageDialogId)[MessageDialogProperties::CustomHeaderPropertyId]
                   .toString(),
               "Please connect via USB");
    // The writes of the first half were taken earlier, so an empty list here means that this run
    // wrote nothing.
    EXPECT_EQ (writes->take(), "");
    EXPECT_EQ (started, 0);
}

// One of the two samples is already in the local library, so only the other has to be read. Both
// the preset and that sample must arrive byte for byte.
TEST_F (PresetFlow, CopyOverAWiredLinkBringsThePresetAndTheMissingSamples)
{
    const juce::Uuid missing, present;
    auto preset = addPreset ("Deep", { { "Kit", missing }, { "Kit", present } });
    localSample ("Kit", present);
    const auto presetXml = PresetEntry (preset).valueTree.toXmlString();
    // The instrument's copy is the preset's own XML, so it can be read as this preset and compared
    // exactly after the copy.
    placeOnInstrument (preset, bytesOf (presetXml), 7);
    files.addFolder ("/SamplePools/User/Kit");
    const Bytes sampleBytes { 'R', 'I', 'F', 'F', '!' };
    // Placed on the instrument but never indexed on the computer: the flow has to find it through
    // the set and file name given in the preset.
    files.addFile ("/SamplePools/User/Kit", sampleName (missing).toStdString(), sampleBytes);
    ASSERT_EQ (codesOf (preset).fromDevice, MediaLocations::copyFromDevice);

    juce::StringArray progress;
    state().onProgressMessage = [&] (juce::String text) { progress.add (text); };
    run (TransferDirection::fromDevice, preset);
    ASSERT_TRUE (completes (1));
    ASSERT_TRUE (linkIdle());
    EXPECT_EQ (started, 1);
    // One message for the preset and one for its samples, in the order the two stages run.
    EXPECT_EQ (progress, (juce::StringArray { "Copying Deep from Lumo", "Copying samples from Deep" }));
    const auto landed = common().getPresetPath (LumoMode::Bass, false).getChildFile (fileNameOf (preset));
    EXPECT_EQ (bytesOf (landed), bytesOf (presetXml));
    EXPECT_EQ (
        bytesOf (common().getSamplePath ("User", false).getChildFile ("Kit").getChildFile (sampleName (missing))),
        sampleBytes);
    // An empty file may remain in the temporary folder; what must not remain there is the content.
    EXPECT_FALSE (Pathfinder::getTempPreset (fileNameOf (preset)).existsAsFile() &&
                  Pathfinder::getTempPreset (fileNameOf (preset)).getSize() > 0);
}

// Two reads that must leave nothing in the library. Set names and file contents come from the
// instrument, so a copy has to check them before it builds a path from them or keeps the result.
TEST_F (PresetFlow, CopyRefusesAClimbingSampleSetAndAnEmptyOrStaleRead)
{
    // A sample set that climbs out of the pool is never read.
    const juce::Uuid climbing;
    auto preset = addPreset ("Sly", { { "../../Evil", climbing } });
    const auto presetXml = PresetEntry (preset).valueTree.toXmlString();
    placeOnInstrument (preset, bytesOf (presetXml), 7);
    run (TransferDirection::fromDevice, preset);
    // The completion runs for a refused copy too, so the failure has to be read from
    // lastOperationFailed.
    ASSERT_TRUE (completes (1));
    ASSERT_TRUE (linkIdle());
    EXPECT_TRUE (transfers.lastOperationFailed());
    EXPECT_FALSE (common().getSamplePath ("User", false).getChildFile ("../../Evil").exists());
    // No recorded command names the folder, so the path was turned down before anything was asked
    // of the instrument.
    EXPECT_EQ (writes->heard.joinIntoString (",").contains ("Evil"), false);
    writes->take();

    // The instrument's copy is empty; a preset left in the temporary folder by an earlier read is not taken for it.
    auto empty = addPreset ("Hollow");
    placeOnInstrument (empty, {}, 7);
    // A valid preset under the very name the read will use. If the empty read were overlooked,
    // this file would be taken for the result and end up in the library.
    Pathfinder::getTempPreset (fileNameOf (empty)).replaceWithText (PresetEntry (empty).valueTree.toXmlString());
    run (TransferDirection::fromDevice, empty);
    // The second completion of this test, counted on from the first run.
    ASSERT_TRUE (completes (2));
    ASSERT_TRUE (linkIdle());
    EXPECT_FALSE (common().getPresetPath (LumoMode::Bass, false).getChildFile (fileNameOf (empty)).exists());
}

TEST_F (PresetFlow, CopyOfAPresetNestedTooDeepIsRefusedAndTheAppGoesOn)
{
    // Deep enough to overflow the message thread's stack in a reader that
    // recurses once per element.
    auto deep = addPreset ("Abyss");
    const auto presetXml = PresetEntry (deep).valueTree.toXmlString();
    // Cuts the XML at its last self-closing element and leaves that element open. The 100000
    // unclosed tags then nest inside a preset that begins like a genuine one.
    juce::String text = presetXml.upToLastOccurrenceOf ("/>", false, false) + ">";
    text += juce::String::repeatedString ("<a>", 100000);
    placeOnInstrument (deep, bytesOf (text), 7);
    run (TransferDirection::fromDevice, deep);
    // Getting here at all is half of the test: a stack overflow would end the process before the
    // wait could return.
    ASSERT_TRUE (completes (1));
    ASSERT_TRUE (linkIdle());
    EXPECT_FALSE (common().getPresetPath (LumoMode::Bass, false).getChildFile (fileNameOf (deep)).exists());
}

// Calls the transfer layer directly, without the flow, to start a second send while the first is
// pending. The second takes over the completion, so the first one's callback must not run, not
// even late.
TEST_F (PresetFlow, ASecondSendReplacesTheFirstsCompletionAndEachTokenIsItsOwn)
{
    auto first = addPreset ("One");
    auto second = addPreset ("Two");
    saveLocally (first);
    saveLocally (second);
    std::atomic<int> firstDone { 0 }, secondDone { 0 };
    transfers.sendPresetFiles (LumoMode::Bass, first, serial, {}, [&] { ++firstDone; });
    // Has to be read between the two sends, as getToken gives the token of the latest one.
    const auto firstToken = transfers.getToken();
    transfers.sendPresetFiles (LumoMode::Bass, second, serial, {}, [&] { ++secondDone; });
    EXPECT_NE (transfers.getToken(), firstToken);
    ASSERT_TRUE (MessageLoopWait::until ([&] { return secondDone.load() == 1; }, 30000));
    // Gives a late first completion time to arrive before the counters are compared.
    ASSERT_TRUE (linkIdle());
    EXPECT_EQ (firstDone.load(), 0);
    EXPECT_EQ (secondDone.load(), 1);
    // Only the second send's completion ran: one activation, of the second preset.
    EXPECT_EQ (loadedName(), fileNameOf (second));
}

// The copy's own name is taken twice over, so it must move on to the third. Whose file it is gets
// decided by the uuid inside, not by the file name.
TEST_F (PresetFlow, CopyNeverReplacesALocalFileHoldingSomethingElse)
{
    auto preset = addPreset ("Deep");
    const auto presetXml = PresetEntry (preset).valueTree.toXmlString();
    placeOnInstrument (preset, bytesOf (presetXml), 7);
    const auto folder = common().getPresetPath (LumoMode::Bass, true);
    // The name the copy would take if the folder were empty.
    const auto sameName = folder.getChildFile (fileNameOf (preset));
    // Puts the number between name and uuid: for 2, a name starting "Deep_" becomes one starting
    // "Deep-2_", and the rest stays as it was.
    const auto numbered = [&] (int k)
    { return folder.getChildFile (fileNameOf (preset).replace ("Deep_", "Deep-" + juce::String (k) + "_")); };

    // Another preset, then something that is no preset at all, under the
    // copy's name: each is kept and the copy takes the next free name.
    PresetEntry other (LumoMode::Bass);
    // A new uuid makes this a different preset, although it is saved under the first one's file
    // name.
    other.setValue (juce::Uuid().toString(), MediaEntry::uuidId, true);
    ASSERT_TRUE (other.saveToDisk (sameName).wasOk());
    const auto otherBytes = bytesOf (sameName);
    ASSERT_TRUE (numbered (2).replaceWithText ("not a preset"));

    // The codes are handed in so that the copy runs whatever the indexes would say; the first is
    // for sending, the second for copying.
    run (TransferDirection::fromDevice, preset,
         MediaLocations::TransferCodeDirections { MediaLocations::pleaseConnect, MediaLocations::copyFromDevice });
    ASSERT_TRUE (completes (1));
    ASSERT_TRUE (linkIdle());
    EXPECT_EQ (bytesOf (sameName), otherBytes);
    EXPECT_EQ (bytesOf (numbered (2)), bytesOf ("not a preset"));
    EXPECT_EQ (bytesOf (numbered (3)), bytesOf (presetXml));
    // The numbered name still ends in the uuid, so the preset can be recognised from its file
    // name.
    EXPECT_EQ (getUUIDFromFileName (numbered (3).getFileName()), uuidOf (preset));

    // A second copy of the same preset replaces its own file, and only that.
    files.addFile ("/Presets/Bass", fileNameOf (preset).toStdString(), bytesOf (presetXml + " "));
    run (TransferDirection::fromDevice, preset,
         MediaLocations::TransferCodeDirections { MediaLocations::pleaseConnect, MediaLocations::copyFromDevice });
    ASSERT_TRUE (completes (2));
    ASSERT_TRUE (linkIdle());
    EXPECT_EQ (bytesOf (numbered (3)), bytesOf (presetXml + " "));
    EXPECT_EQ (bytesOf (sameName), otherBytes);
    // The other preset, the text file and the copy: the second run replaced its file and did not
    // add a fourth under "Deep-4_".
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 3);
}

// The folder is made to refuse changes to its entries, so the final replacement fails after the
// read has succeeded. The old library copy must survive, the user must be told, and no samples may
// be fetched for a preset that never arrived.
TEST_F (PresetFlow, ACopyThatCannotReplaceTheLibraryCopyIsToldAsFailedAndReadsNoSamples)
{
    const juce::Uuid missing;
    auto preset = addPreset ("Deep", { { "Kit", missing } });
    const auto local = saveLocally (preset);
    const auto oldBytes = bytesOf (local);
    // One space longer than the saved file, so old and new content can be told apart.
    files.addFile ("/Presets/Bass", fileNameOf (preset).toStdString(),
                   bytesOf (PresetEntry (preset).valueTree.toXmlString() + " "));
    presets.addOrUpdateEntry (uuidOf (preset), juce::URL ("lumo://" + serial + "/Presets/Bass/" + fileNameOf (preset)),
                              7);
    files.addFolder ("/SamplePools/User/Kit");
    // The sample is there to be read, so its absence later shows that it was not asked for, and
    // not that it could not be found.
    files.addFile ("/SamplePools/User/Kit", sampleName (missing).toStdString(), { 'R', 'I', 'F', 'F' });

    {
        // Lives only for this block: the folder is held during the copy and released before the
        // results are examined.
        const FolderKeepingItsEntries keeping (local.getParentDirectory());
        if (! keeping.keeps())
            GTEST_SKIP() << "no folder here keeps its entries";
        run (TransferDirection::fromDevice, preset,
             MediaLocations::TransferCodeDirections { MediaLocations::pleaseConnect, MediaLocations::copyFromDevice });
        ASSERT_TRUE (completes (1));
        ASSERT_TRUE (linkIdle());
    }

    EXPECT_EQ (bytesOf (local), oldBytes);
    ASSERT_EQ (opened.size(), 1u);
    EXPECT_EQ (opened[0]
                   .getChildWithName (
                       MessageDialogProperties::MessageDialogId)[MessageDialogProperties::CustomHeaderPropertyId]
                   .toString(),
               "Copy failed");
    // Looks at the heard commands for the pool's path, which would show even an attempt to list or
    // open a sample.
    EXPECT_FALSE (writes->heard.joinIntoString (",").contains ("SamplePools")) << writes->heard.joinIntoString (",");
    EXPECT_FALSE (
        common().getSamplePath ("User", false).getChildFile ("Kit").getChildFile (sampleName (missing)).exists());
    // The temporary file of the failed copy has to go as well.
    EXPECT_FALSE (Pathfinder::getTempContentFolder().getChildFile (fileNameOf (preset)).exists());
}

TEST_F (PresetFlow, CopyFromAnotherFileSystemReplacesTheLibraryCopyInOneStep)
{
    // The read lands in the cache folder, here on a file system of its own,
    // and the library copy it replaces is never deleted nor written in place:
    // it holds the old preset until the new one is renamed over it.
    OtherFileSystemFolder cache;
    // A rename works only within one file system, so the test means nothing unless the cache is
    // truly on another one.
    if (! cache.isApartFrom (home.getFolder()))
        GTEST_SKIP() << "no second file system on this machine";
    const juce::String homeCache (std::getenv ("XDG_CACHE_HOME"));
    setenv ("XDG_CACHE_HOME", cache.getFolder().getFullPathName().toRawUTF8(), 1);
    // Puts the variable back on every way out, including a failed assertion. Being declared after
    // cache it is destroyed first, so the variable no longer points to that folder when the folder
    // goes.
    struct RestoreCache
    {
        juce::String value;
        ~RestoreCache() { setenv ("XDG_CACHE_HOME", value.toRawUTF8(), 1); }
    } restore { homeCache };

    auto preset = addPreset ("Deep");
    const auto presetXml = PresetEntry (preset).valueTree.toXmlString();
    const auto local = saveLocally (preset);
    files.addFile ("/Presets/Bass", fileNameOf (preset).toStdString(), bytesOf (presetXml + " "));
    presets.addOrUpdateEntry (uuidOf (preset), juce::URL ("lumo://" + serial + "/Presets/Bass/" + fileNameOf (preset)),
                              7);

    // Non-blocking, so the read loop below ends once the queued events are used up and does not
    // wait for more.
    const int events = inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE (events, 0);
    // The watch starts after the local copy has been saved, so the creation of that file is not
    // among the events.
    ASSERT_GE (inotify_add_watch (events, local.getParentDirectory().getFullPathName().toRawUTF8(),
                                  IN_CREATE | IN_DELETE | IN_MOVED_TO),
               0);
    run (TransferDirection::fromDevice, preset,
         MediaLocations::TransferCodeDirections { MediaLocations::pleaseConnect, MediaLocations::copyFromDevice });
    ASSERT_TRUE (completes (1));
    ASSERT_TRUE (linkIdle());

    juce::StringArray seen;
    // The records are read in place through a cast pointer, so the buffer needs the alignment of
    // the event struct.
    alignas (inotify_event) char buffer[65536];
    for (ssize_t n; (n = ::read (events, buffer, sizeof (buffer))) > 0;)
        for (ssize_t at = 0; at < n;)
        {
            const auto* event = reinterpret_cast<const inotify_event*> (buffer + at);
            // Keeps events for the library copy's own name only. A temporary file made beside it
            // has another name and is passed over; a length of zero means that the event carries
            // no name.
            if (event->len > 0 && juce::String (event->name) == local.getFileName())
                seen.add ((event->mask & IN_MOVED_TO) != 0 ? "renamed over"
                          : (event->mask & IN_DELETE) != 0 ? "deleted"
                                                           : "created");
            // Records vary in length: the fixed header is followed by len bytes of name, padding
            // included. Stepping by the header alone would land inside the name.
            at += (ssize_t) sizeof (inotify_event) + event->len;
        }
    ::close (events);
    // One single event: a delete followed by a rename, or a fresh create, would give a different
    // list.
    EXPECT_EQ (seen, juce::StringArray ("renamed over"));
    EXPECT_EQ (bytesOf (local), bytesOf (presetXml + " "));
    EXPECT_EQ (local.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1) << "no copy left beside it";
    EXPECT_FALSE (Pathfinder::getTempContentFolder().getChildFile (fileNameOf (preset)).exists());
}

// Drives the send from the real viewer dialog and not through run. The progress dialog has to stay
// until the instrument holds the preset, and then leave together with the viewer, back to the view
// that was there before.
TEST_F (PresetFlow, TheViewersSendShowsProgressUntilTheInstrumentHasThePresetAndClosesTheViewer)
{
    using Viewer = MetadataDialog<MetadataViewerDialogContent>;
    const auto preset = addPreset ("Viewed");
    const auto local = saveLocally (preset);
    ViewController controller;
    DialogTestSupport::prepare (controller);
    controller.persistentDeviceTree = trees.persistent;
    controller.runtimeDeviceTree = trees.runtime;
    controller.registerView (Viewer::BrenvikViewName,
                             [] (auto& p, auto& a, auto& b) -> std::unique_ptr<BrenvikView>
                             { return std::make_unique<Viewer> (p, a, b); });
    // Registered under the progress dialog's name, it counts its construction and destruction.
    // That shows how often the flow opened the dialog and whether it was really destroyed, and not
    // merely hidden.
    struct CountedProgress : DialogTestSupport::TestDialog
    {
        CountedProgress (const juce::ValueTree& v, const juce::ValueTree& p, const juce::ValueTree& r, int& shown,
                         int& g)
            : DialogTestSupport::TestDialog (v, p, r), gone (g)
        {
            ++shown;
        }
        ~CountedProgress() override { ++gone; }
        int& gone;
    };
    int progressShown = 0, progressGone = 0;
    controller.registerView (ProgressDialog::BrenvikViewName,
                             [&] (auto& p, auto& a, auto& b) -> std::unique_ptr<BrenvikView>
                             { return std::make_unique<CountedProgress> (p, a, b, progressShown, progressGone); });
    // Started before the first navigation, so it hears every step back that is logged.
    LogLineRecorder log;
    controller.navigateHome ("Slider");
    // Gives the viewer a view of its own to return to, so going back too far would show in the
    // stack.
    DialogTestSupport::open (controller, "A");

    // The viewer finds its preset by what is set here: uuid, entry type and mode.
    BrenvikViewProperties view (MetadataContentBase::viewerViewName, TransitionProperty::easeBottom, true);
    view.setValue (uuidOf (preset).toString(), BrenvikViewProperties::uuidId, false);
    view.setValue (PresetEntry::PresetEntryId.toString(), BrenvikViewProperties::referenceTypeId, false);
    view.setMode (LumoMode::Bass, false);
    controller.navigateTo (view.valueTree);
    DialogTestSupport::settle (controller);
    auto* sheet = dynamic_cast<Viewer*> (controller.getTopView());
    ASSERT_NE (sheet, nullptr);
    auto& action = sheet->getMetadataContent()->content->actionButton;
    ASSERT_EQ (action.getButtonText(), "SEND TO LUMO");

    // The click is delivered through the message loop, so nothing has happened yet when this
    // returns.
    action.triggerClick();
    ASSERT_TRUE (MessageLoopWait::until (
        [&]
        {
            // Settling within the condition lets view transitions finish between polls; the stack
            // would otherwise still list views on their way out.
            DialogTestSupport::settle (controller);
            return DialogTestSupport::stackNames (controller) == juce::StringArray ("Slider", "A");
        },
        30000));
    EXPECT_EQ (progressShown, 1);
    EXPECT_EQ (progressGone, 1);
    // Exactly one step back is logged, and it starts from the progress dialog: the viewer beneath
    // goes in the same step and has no entry of its own to make.
    EXPECT_TRUE (log.count ("going back from " + ProgressDialog::BrenvikViewName) == 1)
        << "it left with the viewer under it";
    EXPECT_EQ (files.getFile ("/Presets/Bass", local.getFileName().toStdString()), bytesOf (local));
    // The send ends with the preset active in the slot as well as stored.
    EXPECT_EQ (loadedName(), local.getFileName());
}
