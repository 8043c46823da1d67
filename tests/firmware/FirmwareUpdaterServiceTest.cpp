#include "firmware/FirmwareUpdaterService.h"
#include "device/link/CommProperties.h"
#include "device/state/LumoDeviceProperties.h"
#include "firmware/FirmwareUpdateFeed.h"
#include "firmware/UpdateWaits.h"
#include "platform/VolumeRoots.h"
#include "support/FirmwareStatusRecorder.h"
#include "support/LogLineRecorder.h"
#include "support/LoopbackHttpServer.h"
#include "support/MessageLoopWait.h"
#include "support/StandInTool.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include <juce_cryptography/juce_cryptography.h>
#include <juce_events/juce_events.h>

namespace
{
/** The instrument as the update service sees it through the runtime device
    tree: the connection's status and serial number, and what the instrument
    does when asked. Sent to its bootloader ("dfuMode") it shows DFU mode
    and its update volume; once an image lands there it restarts (the volume
    goes, the link is back). While an upload asks the link to stand down
    ("firmwareUploadRunning") it reads as not connected. Runs on the message
    thread, like the link's posted writes. */
struct UpdatingInstrument : private juce::ValueTree::Listener, private juce::Timer
{
    // The link is filled in and the properties node appended before the listener is added, so this
    // setup does not come back through valueTreePropertyChanged. The timer starts last, once there
    // is something for it to work on.
    UpdatingInstrument (juce::ValueTree runtimeTree, juce::File volumeRootFolder, const juce::String& serial)
        : runtime (runtimeTree), volumeRoot (volumeRootFolder)
    {
        link.wrapOrCreate (runtime);
        link.setHardwareSerialNumber (serial, false);
        link.setConnectionStatus (CommProperties::Connected, false);
        runtime.appendChild (juce::ValueTree (LumoDeviceProperties::LumoDevicePropertiesId), nullptr);
        runtime.addListener (this);
        startTimer (50);
    }

    // Ends timer callbacks and tree notifications before the members they use are destroyed.
    ~UpdatingInstrument() override
    {
        stopTimer();
        runtime.removeListener (this);
    }

    juce::File updateVolume() const { return volumeRoot.getChildFile ("LUMO2UPDATE"); }

    // A ValueTree listener also hears changes in the nodes below the one it is added to, so the
    // property name alone picks the reaction. A reported change of the DFU property counts as a
    // request whatever its new value is; the upload flag is read, and maps true to NotConnected
    // and false to Connected.
    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override
    {
        if (property == LumoDeviceProperties::DfuModePropertyId)
        {
            // Tests of refused updates expect 0 here, which shows that the instrument was left
            // alone.
            ++dfuRequests;
            link.setConnectionStatus (CommProperties::DfuMode, false);
            // With showsVolume off the status still changes to DFU mode but no folder appears,
            // which is how a test gets an instrument whose volume stays away.
            if (showsVolume)
                updateVolume().createDirectory();
        }
        else if (property == FirmwareUpdateProperties::FirmwareUploadRunningId)
            link.setConnectionStatus (
                node.getProperty (property) ? CommProperties::NotConnected : CommProperties::Connected, false);
    }

    // Looks at the volume every 50 ms. The first sight of a whole image stores the time in
    // arrivedAt, later ticks return until the delay has passed, and then the image is noted, the
    // folder deleted and the link reported as connected. An image first seen at 10000 is left
    // alone at 10050 and taken at the first tick from 11500 on.
    void timerCallback() override
    {
        // It takes the image once it has arrived whole, not while cp writes
        // it, and restarts a moment later, as the instrument does.
        const auto now = juce::Time::getMillisecondCounter();
        for (const auto& image : updateVolume().findChildFiles (juce::File::findFiles, false))
            if (image.getSize() >= imageSize)
            {
                // Zero means that no image has been seen yet. It is put back to zero when an image
                // is taken, so the next one gets a delay of its own.
                if (arrivedAt == 0)
                    arrivedAt = now;
                // Both values are unsigned, so the difference stays right when the millisecond
                // counter wraps round between two ticks.
                if (now - arrivedAt < restartDelayMs)
                    return;
                arrivedAt = 0;
                // A juce::File is only a path, so tests can still ask for the name after the
                // folder has been deleted.
                installed.add (image);
                updateVolume().deleteRecursively();
                link.setConnectionStatus (CommProperties::Connected, false);
                // The listing was made before the folder went, so the remaining entries would name
                // files that no longer exist.
                return;
            }
    }

    juce::ValueTree runtime;
    juce::File volumeRoot;
    CommProperties link;
    bool showsVolume = true;
    // A test that expects an install must write at least this many bytes. The default text of
    // inputFile(), "firmware", has 8 and would not count as arrived.
    juce::int64 imageSize = 10; // "main image"
    // Measured on the real clock, unlike the service's waits, which the fixture shortens.
    static constexpr juce::uint32 restartDelayMs = 1500;
    juce::uint32 arrivedAt = 0;
    int dfuRequests = 0;
    juce::Array<juce::File> installed;
};

// Holds what a test needs around one service. Members are destroyed in reverse order, so home
// outlives the rest, but sleptLock and slept are declared after the service and would go before
// it. TearDown therefore has to end the service itself while the sleeper's data still exists.
struct FirmwareUpdaterServiceTest : ::testing::Test
{
    TemporaryHome home;
    juce::File tools = home.getFolder().getChildFile ("UpdateUtilities");
    juce::File volumeRoot = home.getFolder().getChildFile ("media");
    juce::File input = home.getFolder().getChildFile ("input");
    juce::ValueTree runtime { "PavonaType" };
    std::unique_ptr<UpdatingInstrument> instrument;
    std::unique_ptr<FirmwareStatusRecorder> recorder;
    std::unique_ptr<FirmwareUpdaterService> service;
    // Unless a test replaces them, the first succeeds and the second fails on each run.
    std::unique_ptr<StandInTool> capsense, esp32;

    /** The update's waits on the test's clock: each is recorded and takes a
        twentieth of its time (the instrument's own timing stays real). */
    std::mutex sleptLock;
    std::vector<int> slept;
    // Returns a copy made under the lock, so a test can go through it while the sleeper adds
    // further waits from another thread.
    std::vector<int> sleeps()
    {
        const std::lock_guard<std::mutex> guard (sleptLock);
        return slept;
    }

    // Leaves instrument, recorder and service unset, because the serial number differs between
    // tests and is passed to start().
    void SetUp() override
    {
        UpdateWaits::setSleeperForTests (
            [this] (int ms)
            {
                {
                    // The inner block gives the lock back before the sleep, so sleeps() is not
                    // held up for the length of a wait.
                    const std::lock_guard<std::mutex> guard (sleptLock);
                    slept.push_back (ms);
                }
                // A wait of 1000 ms takes 50 ms here. Below 20 ms the integer division gives 0,
                // and jmax raises that to 1 so that a polling loop still yields.
                juce::Thread::sleep (juce::jmax (1, ms / 20));
            });
        ASSERT_TRUE (volumeRoot.createDirectory().wasOk());
        ASSERT_TRUE (input.createDirectory().wasOk());
        // The same folder is passed to UpdatingInstrument, so the volume it creates appears under
        // the one root set here.
        VolumeRoots::set ({ volumeRoot });
        capsense = std::make_unique<StandInTool> (tools.getChildFile ("capsense/pavona_capsense_bootloader_mac_intel"),
                                                  "exit 0");
        // The failing exit code is what AnUpdaterThatFailsThreeTimesEndsTheRun depends on.
        esp32 = std::make_unique<StandInTool> (
            tools.getChildFile ("nuvrasol_esp32_programmer/nuvrasol_esp32v4_programmer"), "exit 1");
    }

    // The instrument comes first so that the tree already shows a connected link and a serial
    // number when the service is built, and the recorder is in place before the service can set a
    // status. The serial chooses the generation: the tests use PV0000042, with seven digits, for
    // the first and PV00000042, with eight, for the second.
    void start (const juce::String& serial)
    {
        instrument = std::make_unique<UpdatingInstrument> (runtime, volumeRoot, serial);
        recorder = std::make_unique<FirmwareStatusRecorder> (runtime);
        service = std::make_unique<FirmwareUpdaterService> (tools, runtime);
    }

    // The service goes first, while the recorder, the instrument and the sleeper it may still
    // reach are alive. The sleeper captures this fixture and must not outlast it, and the volume
    // roots and the HTTP permission would otherwise carry over into the next test.
    void TearDown() override
    {
        service.reset();
        recorder.reset();
        instrument.reset();
        UpdateWaits::setSleeperForTests ({});
        VolumeRoots::set ({});
        FirmwareUpdateFeed::setLoopbackHttpAllowedForTests (false);
    }

    // Creates the folders on the way, so a path such as "update/sub/c.bin" needs no preparation.
    // An existing file of that name gets the new text in place of the old.
    juce::File inputFile (const juce::String& path, const juce::String& text = "firmware")
    {
        const auto f = input.getChildFile (path);
        f.getParentDirectory().createDirectory();
        f.replaceWithText (text);
        return f;
    }

    /** Waits for the run to end and its last status to arrive. */
    bool waitForEnd (const juce::String& status, int timeoutMs = 120000)
    {
        // The thread is waited for first, so a status seen halfway through a run is not taken for
        // its end. If the thread is still running at the timeout, the && skips the second wait and
        // the result is false.
        return MessageLoopWait::until ([&] { return ! service->isThreadRunning(); }, timeoutMs) &&
               recorder->waitForLast (status, 10000);
    }

    juce::String logFileText() { return FirmwareUpdaterService::getLogFile().loadFileAsString(); }

    /** Serves the package under each version with the digest, points the
        service at the feed and waits for its check to list them. */
    void offerPackage (LoopbackHttpServer& server, const juce::MemoryBlock& package, const juce::String& digest,
                       const juce::StringArray& versions)
    {
        // Has to come before the feed check, because the server's addresses are plain HTTP on the
        // loopback interface. TearDown withdraws it.
        FirmwareUpdateFeed::setLoopbackHttpAllowedForTests (true);
        const auto url = server.getBaseUrl() + "/pkg.zip";
        server.serve ("/pkg.zip", package);
        juce::String items;
        // The items share one address, digest and length and differ in their version alone, so the
        // log's version number tells which one the service chose.
        for (const auto& v : versions)
            items << "<item><enclosure version=\"" << v << "\" url=\"" << url << "\" sha256=\"" << digest
                  << "\" length=\"" << (int) package.getSize() << "\"/></item>";
        server.serve ("/feed.xml", "<rss><channel>" + items + "</channel></rss>");
        service->setFeedUrl (juce::URL (server.getBaseUrl() + "/feed.xml"));

        service->startFeedCheck();
        ASSERT_TRUE (
            MessageLoopWait::until ([&] { return service->getAvailableVersions().size() == versions.size(); }, 20000));
        // The list can be filled while the checking thread is still finishing, and requestUpdate()
        // refuses to start while a thread is running. Callers may therefore request an update as
        // soon as this returns.
        ASSERT_TRUE (MessageLoopWait::until ([&] { return ! service->isThreadRunning(); }, 20000));
    }
};
} // namespace

// The folder's names sort "a.cyacd" before "b.bin", so the log order shows that the main image
// goes first by kind and not by name. One installed image, b.bin, shows that the hidden file and
// the one in the subfolder were passed over.
TEST_F (FirmwareUpdaterServiceTest, AFolderUpdateInstallsTheMainImageFirstAndEndsSuccessfully)
{
    start ("PV00000042");
    inputFile ("update/a.cyacd");
    // Ten bytes, the size at which the simulated instrument accepts an image.
    inputFile ("update/b.bin", "main image");
    inputFile ("update/.hidden.bin");
    inputFile ("update/sub/c.bin");

    ASSERT_TRUE (service->updateFromFiles ({ input.getChildFile ("update") }, "/dev/ttyACM0"));
    ASSERT_TRUE (waitForEnd ("Upload Successful")) << logFileText();

    // The whole sequence is compared, so an extra or missing step fails too; a folder needs no
    // unpacking and shows no "Extracting Update". The outer parentheses keep the commas of the
    // braced list from splitting the macro's arguments.
    EXPECT_EQ ((juce::StringArray { "Idle", "Downloading Update Info", "Downloading Updater Utilities",
                                    "Uploading Firmware", "Upload Successful" }),
               recorder->statuses());
    // Asserted rather than expected, because the next line reads the first element.
    ASSERT_EQ (1, instrument->installed.size());
    EXPECT_EQ (juce::String ("b.bin"), instrument->installed[0].getFileName());
    EXPECT_EQ (1, instrument->dfuRequests);
    ASSERT_EQ (1u, capsense->runs().size());
    EXPECT_EQ ((juce::StringArray { "/dev/ttyACM0", input.getChildFile ("update/a.cyacd").getFullPathName() }),
               capsense->runs()[0]);
    EXPECT_TRUE (esp32->runs().empty());

    const auto text = logFileText();
    EXPECT_LT (text.indexOf ("Updater: NXP"), text.indexOf ("Updater: Capsense Bootloader"));
    EXPECT_TRUE (text.contains ("Putting Lumo 2 in bootloader Mode"));
    EXPECT_TRUE (text.contains ("Shutting down automatic reconnect"));
    EXPECT_TRUE (text.trimEnd().endsWith ("Firmware update attempt complete.")) << text;
    // Files given by the user are never deleted.
    EXPECT_TRUE (input.getChildFile ("update/a.cyacd").existsAsFile());

    FirmwareUpdateProperties record;
    // Wraps the same tree the service writes to, so the flags read below are the ones the run left
    // behind.
    record.wrap (runtime);
    EXPECT_FALSE (record.getFirmwareUpdateStarted());
    EXPECT_FALSE (record.getFirmwareUploadRunning());
}

// The package holds a .cyacd and a .zip but no .bin, and the serial is one of the second
// generation. The refusal comes after unpacking, as the log counts 2 extracted files, but before a
// tool runs or the bootloader is asked for.
TEST_F (FirmwareUpdaterServiceTest, APackageOfTheFirstGenerationIsRefusedOnTheSecond)
{
    start ("PV00000042");
    juce::ZipFile::Builder builder;
    builder.addFile (inputFile ("touch.cyacd"), 9, "touch.cyacd");
    builder.addFile (inputFile ("radio.zip"), 9, "radio.zip");
    const auto package = input.getChildFile ("package.zip");
    {
        // The inner block closes the stream, so the package is complete on disk before the service
        // opens it.
        juce::FileOutputStream out (package);
        ASSERT_TRUE (builder.writeToStream (out, nullptr));
    }
    // Left from an earlier run: never installed with another package.
    ASSERT_TRUE (tools.getChildFile ("dropped").createDirectory().wasOk());
    ASSERT_TRUE (tools.getChildFile ("dropped/old.bin").replaceWithText ("old"));

    ASSERT_TRUE (service->updateFromFiles ({ package }, "/dev/ttyACM0"));
    ASSERT_TRUE (waitForEnd ("Upload Failed"));

    const auto text = logFileText();
    EXPECT_TRUE (text.contains ("Extracted 2 files for Firmware update"));
    EXPECT_TRUE (text.contains ("Attempting to install Lumo 1 firmware onto Lumo 2")) << text;
    EXPECT_FALSE (tools.getChildFile ("dropped/old.bin").exists());
    EXPECT_TRUE (capsense->runs().empty());
    EXPECT_EQ (0, instrument->dfuRequests);
}

// Each case ends in "Upload Failed", even the one that unpacks, since a lone .cyacd does not make
// an update here. What separates them is the refusal line in the run's log and the number of
// extractions in the log file.
TEST_F (FirmwareUpdaterServiceTest, APackageIsUnpackedOnlyWithinWhatTheInstrumentsImagesCanBe)
{
    // Zeros pack small: a package of a few kilobytes can hold gigabytes.
    const auto zeros = [] (juce::int64 bytes) { return juce::MemoryBlock ((size_t) bytes, true); };
    const auto image = FirmwareUpdaterService::maximumUnpackedFileBytes;
    struct Case
    {
        const char* what;
        std::vector<std::pair<juce::String, juce::MemoryBlock>> entries;
        bool unpacked;
    };
    std::vector<Case> cases;
    cases.push_back ({ "one image at the bound", { { "touch.cyacd", zeros (image) } }, true });
    cases.push_back ({ "one image a byte over", { { "touch.cyacd", zeros (image + 1) } }, false });
    // No single entry is over the bound for one file. Their sum, four times that bound plus one
    // byte, is what has to be refused.
    cases.push_back ({ "images over the whole bound",
                       { { "a.cyacd", zeros (image) },
                         { "b.cyacd", zeros (image) },
                         { "c.cyacd", zeros (image) },
                         { "d.cyacd", zeros (image) },
                         { "e.cyacd", zeros (1) } },
                       false });
    Case many { "too many files", {}, false };
    // The <= makes one entry more than allowed: with a maximum of N, i runs from 0 to N and adds N
    // + 1. At one byte each, their size cannot be the reason for the refusal.
    for (int i = 0; i <= FirmwareUpdaterService::maximumPackageEntries; ++i)
        many.entries.push_back ({ "f" + juce::String (i) + ".cyacd", zeros (1) });
    cases.push_back (many);

    start ("PV00000042");
    int extracted = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::ZipFile::Builder builder;
        // The builder takes ownership of the stream, and the stream keeps its own copy of the
        // bytes.
        for (const auto& [name, bytes] : c.entries)
            builder.addEntry (new juce::MemoryInputStream (bytes, true), 9, name, juce::Time::getCurrentTime());
        const auto package = input.getChildFile ("package.zip");
        {
            juce::FileOutputStream out (package);
            // A FileOutputStream on an existing file starts at its end. Without going back and
            // truncating, the new package would be appended to the previous case's.
            out.setPosition (0);
            out.truncate();
            ASSERT_TRUE (builder.writeToStream (out, nullptr));
        }
        // Shows that the package itself stays under a megabyte while its contents reach the
        // bounds.
        ASSERT_LT (package.getSize(), 1024 * 1024);

        // The previous case also ended in "Upload Failed", so a fresh recorder keeps its statuses
        // out of this one.
        recorder = std::make_unique<FirmwareStatusRecorder> (runtime);
        ASSERT_TRUE (service->updateFromFiles ({ package }, "/dev/ttyACM0"));
        ASSERT_TRUE (waitForEnd ("Upload Failed"));
        // The run's own lines tell a refusal; the log file keeps every run's extraction.
        extracted += c.unpacked ? 1 : 0;
        EXPECT_EQ (
            service->getLogLines().joinIntoString ("\n").contains ("unpacks to more than any instrument image can be"),
            ! c.unpacked);
        int extractions = 0;
        for (const auto& line : juce::StringArray::fromLines (logFileText()))
            extractions += line.contains ("files for Firmware update") ? 1 : 0;
        // The log file carries over from case to case, so the total is compared with the count so
        // far: 1 after the first case and still 1 after the three refused ones.
        EXPECT_EQ (extractions, extracted);
        EXPECT_TRUE (capsense->runs().empty());
    }
}

TEST_F (FirmwareUpdaterServiceTest, AnUpdaterThatFailsThreeTimesEndsTheRun)
{
    start ("PV0000042"); // first generation: its ".hex" passes the model check
    LogLineRecorder debugLog;
    inputFile ("update/stm32.hex");
    inputFile ("update/radio_ESP32.zip");
    ASSERT_TRUE (service->updateFromFiles ({ input.getChildFile ("update") }, "/dev/ttyACM0"));
    service->requestUpdate ({}); // while a run is going on: refused
    ASSERT_TRUE (waitForEnd ("Upload Failed"));
    EXPECT_EQ (1, debugLog.count ("requestUpdate -- thread already running."));

    EXPECT_EQ (3u, esp32->runs().size()) << logFileText();
    const auto lines = juce::StringArray::fromLines (logFileText());
    int executing = 0;
    for (const auto& line : lines)
        executing += line.contains ("Executing: ") ? 1 : 0;
    EXPECT_EQ (3, executing);
    const auto text = logFileText();
    EXPECT_TRUE (text.contains ("Error Installing update - ESP32"));
    EXPECT_TRUE (text.contains ("ERROR: ESP32 firmware update failed."));
    EXPECT_LT (text.indexOf ("Error Installing update - ESP32"), text.indexOf ("ERROR: ESP32 firmware update failed."));
}

// Covers two moments of refusal. A file of an unknown kind is turned down by updateFromFiles()
// itself, with no thread started, while an empty feed or an empty folder starts a run that then
// fails.
TEST_F (FirmwareUpdaterServiceTest, RequestsThatCannotInstallAnythingAreReported)
{
    start ("PV00000042");

    // A file no updater takes: reported, no run.
    EXPECT_FALSE (service->updateFromFiles ({ inputFile ("notes.txt") }, {}));
    EXPECT_FALSE (service->isThreadRunning());
    EXPECT_TRUE (service->getLogLines().joinIntoString ("\n").contains (
        "Invalid update file - " + input.getChildFile ("notes.txt").getFullPathName()));

    // An online request with nothing in the feed, and an empty folder.
    service->requestUpdate ("/dev/ttyACM0");
    ASSERT_TRUE (waitForEnd ("Upload Failed"));
    EXPECT_TRUE (
        service->getLogLines().joinIntoString ("\n").contains ("Attempting to update, but no update files provided."));

    ASSERT_TRUE (input.getChildFile ("empty").createDirectory().wasOk());
    recorder = std::make_unique<FirmwareStatusRecorder> (runtime);
    // True although the folder is empty: the call accepts the folder, and the run is what finds
    // nothing to install.
    ASSERT_TRUE (service->updateFromFiles ({ input.getChildFile ("empty") }, {}));
    ASSERT_TRUE (waitForEnd ("Upload Failed"));
    EXPECT_TRUE (
        service->getLogLines().joinIntoString ("\n").contains ("Attempting to update, but no update files provided."));
}

TEST_F (FirmwareUpdaterServiceTest, APackageThatFailsItsChecksIsNeverUnpackedOrRun)
{
    start ("PV00000042");
    LoopbackHttpServer server;

    juce::MemoryOutputStream zipBytes;
    {
        juce::ZipFile::Builder builder;
        builder.addFile (inputFile ("main.bin"), 9, "main.bin");
        builder.writeToStream (zipBytes, nullptr);
    }
    const juce::MemoryBlock package (zipBytes.getData(), zipBytes.getDataSize());
    // A well-formed digest, but of the single byte "x" and not of the package. The length in the
    // feed is right, so the digest is the only value that does not match.
    const auto wrongDigest = juce::SHA256 (juce::MemoryBlock ("x", 1)).toHexString();
    offerPackage (server, package, wrongDigest, { "1.0.9", "1.0.10", "1.1.0" });
    // An ASSERT inside offerPackage() leaves only that function, so the test has to look for the
    // failure and stop by itself.
    ASSERT_FALSE (HasFatalFailure());

    service->requestUpdate ("/dev/ttyACM0");
    ASSERT_TRUE (waitForEnd ("Upload Failed"));
    EXPECT_TRUE (service->getLogLines().joinIntoString ("\n").contains ("Downloaded invalid update - 1.1.0"));
    // Neither this folder nor the "Extracting Update" status appears, so the package was rejected
    // before anything was unpacked.
    EXPECT_FALSE (tools.getChildFile ("dropped").exists());
    EXPECT_EQ (0, instrument->dfuRequests);
    EXPECT_TRUE (capsense->runs().empty());
    EXPECT_FALSE (recorder->statuses().contains ("Extracting Update"));
}

// The instrument reports DFU mode but shows no volume, so the service scans until it gives up. The
// run must then end as failed and at no point show "Upload Successful".
TEST_F (FirmwareUpdaterServiceTest, AnUpdateVolumeThatNeverAppearsEndsInAFailure)
{
    start ("PV00000042");
    instrument->showsVolume = false;
    ASSERT_TRUE (service->updateFromFiles ({ inputFile ("main.bin") }, "/dev/ttyACM0"));
    // The instrument gives up its loader mode after the service gave up on the volume.
    ASSERT_TRUE (MessageLoopWait::until (
        [&] { return service->getLogLines().joinIntoString ("\n").contains ("NXP update volume not found"); }, 120000));
    // The timer would do this only after an image had landed, which cannot happen here, so the
    // test reports the link as back itself.
    instrument->link.setConnectionStatus (CommProperties::Connected, false);
    ASSERT_TRUE (waitForEnd ("Upload Failed"));
    const auto text = logFileText();
    EXPECT_TRUE (text.contains ("NXP update volume not found")) << text;
    EXPECT_TRUE (text.contains ("ERROR: NXP firmware update failed."));
    EXPECT_FALSE (recorder->statuses().contains ("Upload Successful"));

    // One-second polls throughout: the thirty scans for the volume among them.
    const auto waits = sleeps();
    // Thirty scans and at least one further wait make 31. At 50 ms each on the test's clock the
    // scans take about 1.5 seconds instead of 30.
    EXPECT_GE (waits.size(), 31u);
    EXPECT_TRUE (std::all_of (waits.begin(), waits.end(), [] (int ms) { return ms == 1000; }));
}

TEST_F (FirmwareUpdaterServiceTest, ThePortIsSetWithoutWaitingForARunningTool)
{
    start ("PV0000042");
    // Three seconds leave time to set the port while the tool is still running.
    capsense = std::make_unique<StandInTool> (tools.getChildFile ("capsense/pavona_capsense_bootloader_mac_intel"),
                                              "sleep 3; exit 0");
    inputFile ("update/stm32.hex");
    inputFile ("update/touch.cyacd");
    ASSERT_TRUE (service->updateFromFiles ({ input.getChildFile ("update") }, {}));
    // A recorded run proves that the tool has started; setting the port earlier would test
    // nothing.
    ASSERT_TRUE (MessageLoopWait::until ([&] { return ! capsense->runs().empty(); }, 30000));

    // The link names the port on the message thread while the tool runs.
    FirmwareUpdateProperties record;
    record.wrap (runtime);
    const auto before = juce::Time::getMillisecondCounterHiRes();
    // Tree listeners are called within the write, so a listener that waited for the tool would
    // make this call last for most of its three seconds. The limit of one second lies well below
    // that.
    record.setSerialPortForFwUpdater ("/dev/ttyACM1", false);
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - before, 1000.0);
    ASSERT_TRUE (waitForEnd ("Upload Successful"));
}

// Refusal must come before the first write, so after each case neither the file outside nor the
// folder for unpacked files may exist, and no tool may have run.
TEST_F (FirmwareUpdaterServiceTest, APackageHoldingALinkOrAPathTwiceIsRefusedBeforeAnythingIsWritten)
{
    // The framework's builder writes a link entry for a link on disk, while
    // what it points to exists; the place outside is emptied afterwards, so
    // a write through the link would create it again.
    const auto outside = home.getFolder().getChildFile ("outside.cyacd");
    ASSERT_TRUE (outside.replaceWithText ("kept away"));
    const auto toOutside = input.getChildFile ("to-outside");
    const auto toZero = input.getChildFile ("to-zero");
    ASSERT_TRUE (outside.createSymbolicLink (toOutside, true));
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (toZero, true));
    const auto image = inputFile ("touch.cyacd");

    struct Case
    {
        const char* what;
        std::vector<std::pair<juce::File, juce::String>> entries;
    };
    // The last four pairs differ as text but lead to one file: "sub/../touch.cyacd", for example,
    // comes out at "touch.cyacd". Comparing the names as written would miss them. The device link
    // shares no name with the other entry, so it must be refused for being a link.
    const std::vector<Case> cases {
        { "a link, then a file of its name", { { toOutside, "touch.cyacd" }, { image, "touch.cyacd" } } },
        { "a link to a device", { { toZero, "main.bin" }, { image, "touch.cyacd" } } },
        { "a name twice", { { image, "touch.cyacd" }, { image, "touch.cyacd" } } },
        { "a doubled separator", { { image, "sub/touch.cyacd" }, { image, "sub//touch.cyacd" } } },
        { "a step of its own folder", { { image, "touch.cyacd" }, { image, "./touch.cyacd" } } },
        { "the other separator", { { image, "sub/touch.cyacd" }, { image, "sub\\touch.cyacd" } } },
        { "a step back", { { image, "touch.cyacd" }, { image, "sub/../touch.cyacd" } } },
    };

    start ("PV00000042");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::ZipFile::Builder builder;
        for (const auto& [file, name] : c.entries)
            builder.addFile (file, 0, name);
        const auto package = input.getChildFile ("package.zip");
        // Written again for each case, because the previous pass deleted it and the builder needs
        // the link's target to exist.
        ASSERT_TRUE (outside.replaceWithText ("kept away"));
        {
            juce::FileOutputStream out (package);
            out.setPosition (0);
            out.truncate();
            ASSERT_TRUE (builder.writeToStream (out, nullptr));
        }
        ASSERT_TRUE (outside.deleteFile());

        recorder = std::make_unique<FirmwareStatusRecorder> (runtime);
        ASSERT_TRUE (service->updateFromFiles ({ package }, "/dev/ttyACM0"));
        ASSERT_TRUE (waitForEnd ("Upload Failed"));
        EXPECT_TRUE (service->getLogLines().joinIntoString ("\n").contains ("holds a link or a file twice"));
        // The file was deleted just before the run, so finding it here would mean that something
        // had been written through the link.
        EXPECT_FALSE (outside.exists());
        EXPECT_FALSE (service->getDroppedFolder().exists());
        EXPECT_TRUE (capsense->runs().empty());
        EXPECT_EQ (0, instrument->dfuRequests);
    }
}

// A link is refused when picked directly and when it lies in a picked folder. The refusal is
// immediate: updateFromFiles() returns false, no thread starts, and the log names the picked path
// rather than the file inside it.
TEST_F (FirmwareUpdaterServiceTest, AnImageThatIsNotAPlainFileIsRefused)
{
    const auto outside = home.getFolder().getChildFile ("outside.cyacd");
    ASSERT_TRUE (outside.replaceWithText ("not an image of this update"));
    ASSERT_TRUE (input.getChildFile ("zero").createDirectory().wasOk());
    ASSERT_TRUE (input.getChildFile ("elsewhere").createDirectory().wasOk());
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (input.getChildFile ("zero/main.bin"), true));
    // A proper image beside the linked one, which shows that one bad file turns down the whole
    // folder instead of being skipped.
    inputFile ("elsewhere/main.bin", "main image");
    ASSERT_TRUE (outside.createSymbolicLink (input.getChildFile ("elsewhere/touch.cyacd"), true));
    ASSERT_TRUE (outside.createSymbolicLink (input.getChildFile ("picked.cyacd"), true));

    start ("PV00000042");
    for (const auto* picked : { "zero", "elsewhere", "picked.cyacd" })
    {
        SCOPED_TRACE (picked);
        const auto file = input.getChildFile (picked);
        EXPECT_FALSE (service->updateFromFiles ({ file }, "/dev/ttyACM0"));
        EXPECT_FALSE (service->isThreadRunning());
        EXPECT_TRUE (
            service->getLogLines().joinIntoString ("\n").contains ("Invalid update file - " + file.getFullPathName()));
    }
    EXPECT_TRUE (capsense->runs().empty());
    EXPECT_EQ (0, instrument->dfuRequests);
}

// Takes the same kind of package through the feed, to show that a download goes through the link
// check too. The log line also carries the version, 1.1.0.
TEST_F (FirmwareUpdaterServiceTest, ADownloadedPackageHoldingALinkIsRefusedLikeALocalOne)
{
    start ("PV00000042");
    LoopbackHttpServer server;

    const auto outside = home.getFolder().getChildFile ("outside.cyacd");
    ASSERT_TRUE (outside.replaceWithText ("kept away"));
    const auto toOutside = input.getChildFile ("to-outside");
    ASSERT_TRUE (outside.createSymbolicLink (toOutside, true));
    juce::MemoryOutputStream zipBytes;
    {
        juce::ZipFile::Builder builder;
        builder.addFile (toOutside, 0, "touch.cyacd");
        builder.addFile (inputFile ("touch.cyacd"), 0, "touch.cyacd");
        ASSERT_TRUE (builder.writeToStream (zipBytes, nullptr));
    }
    ASSERT_TRUE (outside.deleteFile());
    const juce::MemoryBlock package (zipBytes.getData(), zipBytes.getDataSize());
    // The digest matches this time, so the package passes that check and the refusal has to come
    // from what it contains.
    offerPackage (server, package, juce::SHA256 (package).toHexString(), { "1.1.0" });
    ASSERT_FALSE (HasFatalFailure());

    service->requestUpdate ("/dev/ttyACM0");
    ASSERT_TRUE (waitForEnd ("Upload Failed"));
    EXPECT_TRUE (service->getLogLines().joinIntoString ("\n").contains ("holds a link or a file twice - 1.1.0"));
    EXPECT_FALSE (outside.exists());
    EXPECT_FALSE (service->getDroppedFolder().exists());
    EXPECT_TRUE (capsense->runs().empty());
}

// A radio package is a zip handed to the programmer as it is, so its contents need the same checks
// as an outer package. Each fault is tried twice, with the zip lying in a picked folder and with
// it packed inside another zip.
TEST_F (FirmwareUpdaterServiceTest, ARadioPackagePickedOrPackagedIsCheckedAsEveryPackageIsBeforeTheProgrammerGetsIt)
{
    const auto outside = home.getFolder().getChildFile ("outside.bin");
    ASSERT_TRUE (outside.replaceWithText ("kept away"));
    const auto toOutside = input.getChildFile ("to-outside");
    ASSERT_TRUE (outside.createSymbolicLink (toOutside, true));
    const auto image = inputFile ("radio.bin");
    // Sparse: one byte more than any image, taking no room on the disk.
    const auto large = input.getChildFile ("large.bin");
    {
        juce::FileOutputStream out (large);
        // Writing one byte at offset N gives a file of N + 1 bytes, so this is one byte over the
        // bound for a single image.
        ASSERT_TRUE (out.setPosition (FirmwareUpdaterService::maximumUnpackedFileBytes) && out.writeByte (0));
    }
    const auto zip = [] (const juce::File& file, const std::vector<std::pair<juce::File, juce::String>>& entries)
    {
        juce::ZipFile::Builder builder;
        for (const auto& [source, name] : entries)
            builder.addFile (source, 1, name);
        // An existing file would be appended to, so the old zip is removed first. The stream
        // closes when the lambda returns, which leaves a complete file for the caller.
        file.deleteFile();
        juce::FileOutputStream out (file);
        return builder.writeToStream (out, nullptr);
    };

    struct Case
    {
        const char* what;
        std::vector<std::pair<juce::File, juce::String>> entries;
        // The part of the log line that follows "The update file ".
        const char* fault;
    };
    const std::vector<Case> cases {
        { "a link, then a file of its name",
          { { toOutside, "radio.bin" }, { image, "radio.bin" } },
          "holds a link or a file twice" },
        { "a name twice", { { image, "radio.bin" }, { image, "./radio.bin" } }, "holds a link or a file twice" },
        { "an image larger than any", { { large, "radio.bin" } }, "unpacks to more than any instrument image can be" },
    };

    start ("PV0000042"); // first generation: its ".hex" passes the model check
    for (const bool packaged : { false, true })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.what) + (packaged ? ", packaged" : ", picked"));
            const auto folder = input.getChildFile ("update");
            // Clears out the previous case, so the folder holds just the .hex and this case's
            // radio zip.
            folder.deleteRecursively();
            const auto hex = inputFile ("update/stm32.hex");
            const auto radio = folder.getChildFile ("radio_ESP32.zip");
            ASSERT_TRUE (zip (radio, c.entries));
            auto picked = folder;
            if (packaged)
            {
                picked = input.getChildFile ("package.zip");
                // The outer package is in order, with two plain files of different names, so the
                // fault can only be found by looking into the inner zip.
                ASSERT_TRUE (zip (picked, { { hex, "stm32.hex" }, { radio, "radio_ESP32.zip" } }));
            }

            recorder = std::make_unique<FirmwareStatusRecorder> (runtime);
            // The log file is kept from run to run; without deleting it, a line from an earlier
            // case could satisfy the checks below.
            FirmwareUpdaterService::getLogFile().deleteFile();
            ASSERT_TRUE (service->updateFromFiles ({ picked }, "/dev/ttyACM0"));
            ASSERT_TRUE (waitForEnd ("Upload Failed"));
            const auto text = logFileText();
            EXPECT_TRUE (text.contains ("The update file " + juce::String (c.fault))) << text;
            EXPECT_TRUE (text.contains ("Invalid update file - ")) << text;
            EXPECT_TRUE (esp32->runs().empty());
            EXPECT_EQ (0, instrument->dfuRequests);
        }
}
