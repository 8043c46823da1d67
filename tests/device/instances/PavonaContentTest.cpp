/*
 * Saves one preset in the shared lead folder and checks that the content set-up creates the index
 * and counter trees and brings that preset into the library and the location index. The first
 * device lives in its own block, and a second one then runs on the same root trees to show that
 * the saved index is reused.
 */
#include "content/library/PresetLibrary.h"
#include "device/instances/PavonaDeviceInstance.h"
#include "foundation/FileNames.h"
#include "foundation/Pathfinder.h"
#include "support/MessageLoopWait.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

TEST (PavonaContent, SetUpMakesTheIndexesAndCountersAndFillsThePresetLibraryFromTheFolders)
{
    TemporaryHome home;
    juce::ValueTree persistentRoot ("PersistentRoot"), runtimeRoot ("RuntimeRoot");

    // A default juce::Uuid is a new random id. It goes into the entry and the file name, and later
    // serves as the key for looking up the file's location.
    const juce::Uuid uuid;
    PresetEntry preset (LumoMode::Lead);
    preset.setValue (juce::String ("Found"), MediaEntry::nameId, true);
    preset.setValue (uuid.toString(), MediaEntry::uuidId, true);
    const auto file = Pathfinder (Pathfinder::commonDocuments, "Common")
                          .getPresetPath (LumoMode::Lead, true)
                          .getChildFile (makeFileNameWithUUID ("Found", PresetEntry::fileExtension, 255, uuid));
    ASSERT_TRUE (preset.saveToDisk (file).wasOk());

    {
        // Without the factory content only the file above is in the folders.
        PavonaDeviceInstance device;
        // Emptied before initContent, which would otherwise unpack the factory presets and spoil
        // the exact count of one below.
        device.factoryContent = {};
        device.init (persistentRoot, runtimeRoot);
        device.initAppData();
        device.initContent();

        const auto persistent = persistentRoot.getChildWithName (PavonaDeviceInstance::DeviceId);
        for (const auto* type : { "PresetLocations", "SongLocations", "SampleLocations", "DirectoryCounters" })
            EXPECT_TRUE (persistent.getChildWithName (type).isValid()) << type;
        const auto library = runtimeRoot.getChildWithName (PavonaDeviceInstance::DeviceId)
                                 .getChildWithName (PresetLibrary::PresetLibraryId);
        ASSERT_EQ (library.getNumChildren(), 4);
        EXPECT_TRUE (
            runtimeRoot.getChildWithName (PavonaDeviceInstance::DeviceId).getChildWithName ("SongLibrary").isValid());

        // The user's preset folder is made for the monitor to watch.
        EXPECT_TRUE (Pathfinder (Pathfinder::userDocuments, "Common").getTopLevelPresetPath (false).isDirectory());

        // The part number is used as the child index, so the library has to keep its four lists in
        // the order of the modes.
        const auto lead = library.getChild (LumoMode::Lead);
        ASSERT_TRUE (MessageLoopWait::until ([&] { return lead.getNumChildren() == 1; }, 30000));
        EXPECT_EQ (lead.getChild (0).getProperty (MediaEntry::nameId).toString(), "Found");
        EXPECT_TRUE (device.presetLocations.getLocalFile (uuid) == file);
    }

    // A second start finds the saved index and adds nothing to it.
    PavonaDeviceInstance again;
    again.factoryContent = {};
    // initAppData is not repeated, since what the first device created is still under
    // persistentRoot.
    again.init (persistentRoot, runtimeRoot);
    again.initContent();
    const auto persistent = persistentRoot.getChildWithName (PavonaDeviceInstance::DeviceId);
    int indexes = 0;
    for (const auto& child : persistent)
        indexes += child.hasType ("PresetLocations") ? 1 : 0;
    EXPECT_EQ (indexes, 1);
    EXPECT_EQ (persistent.getChildWithName ("PresetLocations").getNumChildren(), 1);
}
