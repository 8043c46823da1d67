/*
 * Runs the device set-up inside a temporary home and checks what reaches the disk, the libraries
 * and the log. The main test starts the application twice on the same root trees and changes files
 * in between, which shows that a start restores the bundle's files and keeps the user's own. Two
 * smaller tests cover a bundle that is no archive and the removal of old temporary files. Folder
 * scans finish later than the start itself, so library contents are waited for, while unpacked
 * files are checked at once.
 */
#include "device/instances/LumoDeviceInstance.h"

#include "BinaryData.h"
#include "content/editbuffer/SongEditBufferInterface.h"
#include "content/library/FactoryContentBundle.h"
#include "content/library/PresetEntry.h"
#include "content/library/SongLibrary.h"
#include "device/instances/DeviceManager.h"
#include "device/instances/PavonaDeviceInstance.h"
#include "export/SongExport.h"
#include "firmware/FirmwareUpdateFeed.h"
#include "firmware/FirmwareUpdaterService.h"
#include "foundation/FileNames.h"
#include "foundation/Pathfinder.h"
#include "support/DatedFile.h"
#include "support/DialogTestSupport.h"
#include "support/LogLineRecorder.h"
#include "support/MessageLoopWait.h"
#include "support/TemporaryHome.h"
#include "ui/flavours/PavonaUiInstance.h"

#include <gtest/gtest.h>

namespace
{
/** The factory bundle's files by path, as the program carries them. */
std::map<juce::String, juce::MemoryBlock> bundleFiles()
{
    std::map<juce::String, juce::MemoryBlock> files;
    // The stream reads the bundle's memory in place, without a copy, and the ZipFile owns and
    // deletes the stream.
    juce::ZipFile zip (
        new juce::MemoryInputStream (FactoryContentBundle::getData(), FactoryContentBundle::getSize(), false), true);
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        // JUCE hands over a new stream for each entry, which the caller has to delete.
        std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (i));
        juce::MemoryBlock bytes;
        in->readIntoMemoryBlock (bytes);
        files[zip.getEntry (i)->filename] = bytes;
    }
    return files;
}

juce::File sharedCommon()
{
    // Resolved on each call and not kept, so the path is not tied to the temporary home of an
    // earlier test.
    return Pathfinder (Pathfinder::commonDocuments, "Common").getFolder();
}

/** The paths below the shared "Common" folder whose bytes differ from the bundle's. */
juce::StringArray differingFactoryFiles (const std::map<juce::String, juce::MemoryBlock>& bundle)
{
    juce::StringArray differing;
    for (const auto& [path, bytes] : bundle)
    {
        juce::MemoryBlock onDisk;
        // A file that cannot be loaded counts as differing too, so a deleted file and an edited
        // one add one path each. Files on disk that the bundle does not hold are not noticed.
        if (! sharedCommon().getChildFile (path).loadFileAsData (onDisk) || onDisk != bytes)
            differing.add (path);
    }
    return differing;
}

/** The application's start and stop of the second-generation device, with
    its UI flavour registering on a view controller and going home. */
struct StartedApplication
{
    StartedApplication (juce::ValueTree persistent, juce::ValueTree runtime)
    {
        controller.setSize (975, 665);
        controller.getAnimator().setManualFrameStep (true);
        manager.init (persistent, runtime);
        manager.uiInstanceFactory = [] (const juce::Identifier& id) -> std::unique_ptr<UiInstance>
        { return std::make_unique<PavonaUiInstance> (id); };
        // Has to be set before startDevice, which makes the call. The controller gets the trees
        // first, so they are in place when the views are registered and the home view is opened.
        manager.onUiInstanceReady = [this] (UiInstance* ui)
        {
            controller.persistentDeviceTree = ui->persistentDeviceTree;
            controller.runtimeDeviceTree = ui->runtimeDeviceTree;
            ui->registerViews (&controller);
            controller.navigateHome (ui->getHomeViewName());
        };
        manager.initDeviceList ({ PavonaDeviceInstance::DeviceId });
        manager.startDevice (PavonaDeviceInstance::DeviceId);
    }

    // Needs at least one entry. The second-generation device is used through its
    // LumoDeviceInstance base, and the cast throws if the entry is of another kind.
    LumoDeviceInstance& device() { return dynamic_cast<LumoDeviceInstance&> (*manager.deviceInfos[0]->deviceInstance); }

    /** Waits for the folder scans to have brought every factory song and preset in. */
    bool waitForFactoryItems (int songs, int presetsPerPart)
    {
        return MessageLoopWait::until (
            [&]
            {
                auto& d = device();
                // Both managers are tested for null first, so waiting may begin before the content
                // set-up has made them.
                if (d.songManager == nullptr || d.presetManager == nullptr)
                    return false;
                // The numbers are lower bounds: extra items pass as well, so a test that needs an
                // exact number has to count again afterwards.
                if (d.runtimeDeviceTree.getChildWithName (SongLibrary::SongLibraryId).getNumChildren() < songs)
                    return false;
                for (int part = LumoMode::Drums; part <= LumoMode::Lead; ++part)
                    if (d.presetLibrary.getPresetList ((LumoMode::ModeId) part).getNumChildren() < presetsPerPart)
                        return false;
                return true;
            },
            60000);
    }

    // Declared before the manager and so destroyed after it: the flavour that registered its views
    // here goes while the controller is still alive.
    ViewController controller;
    DeviceManager manager;
};
} // namespace

TEST (LumoDeviceInstance, EveryStartUnpacksTheFactoryContentAndTheLibrariesFindIt)
{
    TemporaryHome home;
    // The roots live outside the inner block, so the second start finds the trees that the first
    // one left, as after a restart with saved settings.
    juce::ValueTree persistentRoot ("PersistentRoot"), runtimeRoot ("RuntimeRoot");
    const auto bundle = bundleFiles();
    ASSERT_FALSE (bundle.empty());

    juce::File edited, removed, userSong;
    {
        StartedApplication app (persistentRoot, runtimeRoot);
        // No waiting here: unpacking is finished when the start returns, and only the scans run
        // on.
        EXPECT_TRUE (differingFactoryFiles (bundle).isEmpty());
        EXPECT_TRUE (app.device().isConnectionEnabled());

        // The user's folders are made for the monitors; the flavour went home.
        const Pathfinder user (Pathfinder::userDocuments, "Common");
        EXPECT_TRUE (user.getSongPath (false).isDirectory());
        EXPECT_TRUE (user.getTopLevelPresetPath (false).isDirectory());
        EXPECT_EQ (DialogTestSupport::stackNames (app.controller), juce::StringArray ("PowerOnView"));

        // The factory songs and presets reach the libraries, marked as such.
        ASSERT_TRUE (app.waitForFactoryItems (2, 2));
        const auto songs = app.device().runtimeDeviceTree.getChildWithName (SongLibrary::SongLibraryId);
        EXPECT_EQ (songs.getNumChildren(), 2);
        std::vector<juce::ValueTree> items (songs.begin(), songs.end());
        for (int part = LumoMode::Drums; part <= LumoMode::Lead; ++part)
            for (const auto& preset : app.device().presetLibrary.getPresetList ((LumoMode::ModeId) part))
                items.push_back (preset);
        // Two songs plus two presets for each of the four parts from Drums to Lead: 2 + 4 x 2 =
        // 10.
        EXPECT_EQ (items.size(), 10u);
        for (const auto& item : items)
        {
            EXPECT_TRUE ((bool) item[MediaEntry::factoryId]) << item[MediaEntry::nameId].toString();
            EXPECT_TRUE ((bool) item[MediaEntry::readOnlyId]) << item[MediaEntry::nameId].toString();
        }

        // The firmware update service was made with the device's folders.
        auto* service = FirmwareUpdaterService::findInstance();
        ASSERT_NE (service, nullptr);
        EXPECT_EQ (service->utilitiesFolder, Pathfinder::getFirmwareUpdateUtilitiesPath());
        EXPECT_EQ (service->getFeedUrl().toString (false),
                   FirmwareUpdateFeed::makeFeedUrl (LumoDeviceInstance::getFirmwareUpdateHost()));

        // The connection is switched off while the device still exists; the end of the block then
        // destroys the device itself.
        app.device().stop();
        EXPECT_FALSE (app.device().isConnectionEnabled());

        // Between two starts the user edits a factory song, deletes a factory
        // preset and adds a song of their own beside the factory songs.
        for (const auto& [path, bytes] : bundle)
        {
            // A File that has not been set equals juce::File(), so only the first match in the
            // map's path order is taken; the same holds for the preset below.
            if (edited == juce::File() && path.endsWith (".nuvrasong"))
                edited = sharedCommon().getChildFile (path);
            if (removed == juce::File() && path.endsWith (".nuvrapreset"))
                removed = sharedCommon().getChildFile (path);
        }
        // Appending changes the length and so the bytes, which is enough for the comparison with
        // the bundle to fail.
        ASSERT_TRUE (edited.appendText ("edited"));
        ASSERT_TRUE (removed.deleteFile());
        SongEntry mine;
        // The same id goes into the entry and into the file name, so the two agree when the file
        // is scanned.
        mine.setValue (juce::Uuid().toString(), MediaEntry::uuidId, true);
        userSong =
            sharedCommon().getChildFile ("Songs/Mine_" + mine.valueTree[MediaEntry::uuidId].toString() + ".nuvrasong");
        ASSERT_TRUE (mine.saveToDisk (userSong).wasOk());
    }
    EXPECT_EQ (FirmwareUpdaterService::findInstance(), nullptr) << "the service goes with its device";
    // One edited and one deleted file make two. The user's song has no path in the bundle and is
    // not counted.
    EXPECT_EQ (differingFactoryFiles (bundle).size(), 2);

    StartedApplication again (persistentRoot, runtimeRoot);
    EXPECT_TRUE (differingFactoryFiles (bundle).isEmpty());
    EXPECT_TRUE (userSong.existsAsFile());
    // Two factory songs and the user's own make three, and two presets in each part again means
    // that the deleted one is back.
    EXPECT_TRUE (again.waitForFactoryItems (3, 2));
}

TEST (LumoDeviceInstance, ABundleWithoutEntriesIsLoggedAndTheSetUpGoesOn)
{
    TemporaryHome home;
    juce::ValueTree persistentRoot ("PersistentRoot"), runtimeRoot ("RuntimeRoot");
    LogLineRecorder log;
    const char notAnArchive[] = "not an archive";

    LumoDeviceInstance device;
    // The steps follow the manager's order, but initComms is left out because nothing here needs a
    // connection.
    device.init (persistentRoot, runtimeRoot);
    device.initAppData();
    device.initFwUpdater();
    // Has to be replaced before initContent, which reads it. The size is 15 bytes: 14 characters
    // and the closing zero.
    device.factoryContent = { notAnArchive, sizeof (notAnArchive) };
    device.initContent();

    EXPECT_EQ (log.count ("(LumoDeviceInstance) -> ERROR: Content bundle is invalid"), 1);
    // The shared Songs folder comes only from unpacking, so its absence shows that nothing was
    // written from the bad data.
    EXPECT_FALSE (sharedCommon().getChildFile ("Songs").exists());

    // The rest of the set-up ran: the built-in tunings, every updater package
    // the build carries unpacked in turn (the instrument maker's firmware,
    // when left out, is no error), the monitors and the edit buffer.
    EXPECT_GT (device.tuningLibrary.valueTree.getNumChildren(), 0);
    const auto tools = Pathfinder::getFirmwareUpdateUtilitiesPath();
    for (const auto* folder : { "nuvrasol_esp32_programmer", "dfu-util-mac", "capsense" })
        EXPECT_TRUE (tools.getChildFile (folder).isDirectory()) << folder;
    for (const auto* package : { "lumoFw", "nxp" })
    {
        int size = 0;
        const bool carried =
            BinaryData::getNamedResource ((juce::String (package) + ".zip").toRawUTF8(), size) != nullptr;
        EXPECT_EQ (log.count ("(LumoDeviceInstance) -> No " + juce::String (package) + " package in this build"),
                   carried ? 0 : 1)
            << package;
        EXPECT_EQ (tools.getChildFile (package).isDirectory(), carried) << package;
    }
    EXPECT_EQ (log.count ("(LumoDeviceInstance) -> ERROR: Unable to find utility"), 0);
    EXPECT_EQ (device.songManager->monitor->getNumJobs(), 1) << "only the user's song folder exists";
    // The same holds for presets: nothing was unpacked, so there is only the user's folder to
    // watch.
    EXPECT_EQ (device.presetManager->monitor->getNumJobs(), 1);
    EXPECT_TRUE (
        device.runtimeDeviceTree.getChildWithName (SongEditBufferInterface::SongEditBufferInterfaceId).isValid());
}

TEST (LumoDeviceInstance, TheTemporaryFilesAnEarlierRunLeftGoAndNoOthers)
{
    TemporaryHome home;
    const auto earlier = juce::Time::getCurrentTime() - juce::RelativeTime::hours (1);
    const auto make = makeDatedFile;
    const auto reads = Pathfinder::getTempContentFolder();
    const auto uuid = juce::Uuid().toString();

    // These share folder, extension and age and differ in the name: with an id, without one, and
    // with ".part" added after the extension.
    const juce::File gone[] = {
        make (reads.getChildFile ("Deep_" + uuid + PresetEntry::fileExtension), earlier),
        make (reads.getChildFile ("Deep" + PresetEntry::fileExtension), earlier),
        make (reads.getChildFile ("Deep" + PresetEntry::fileExtension + ".part"), earlier),
    };
    // Each of these misses one condition for removal: the first is too new, the second has another
    // extension, the third lies in another folder.
    const juce::File kept[] = {
        make (reads.getChildFile ("Fresh" + PresetEntry::fileExtension), juce::Time::getCurrentTime()),
        make (reads.getChildFile ("notes.txt"), earlier),
        // Another area's leftover: the application's start sweeps it.
        make (SongExport::writingFolder().getChildFile (juce::Uuid().toString() + ".wav"), earlier),
    };

    // A static call, so the clean-up needs no device and no trees.
    LumoDeviceInstance::removeTemporaryLeftovers();
    for (const auto& file : gone)
        EXPECT_FALSE (file.exists()) << file.getFileName();
    for (const auto& file : kept)
        EXPECT_TRUE (file.existsAsFile()) << file.getFileName();
}
