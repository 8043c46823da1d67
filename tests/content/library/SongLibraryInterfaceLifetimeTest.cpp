/*
 * Starts a save that has to ask about overwriting, destroys the SongLibraryInterface while the
 * question is open, then answers yes. The counters for start, device lock and finish must all stay
 * at zero.
 */
#include "content/library/MediaEntry.h"
#include "content/library/SongEntry.h"
#include "content/library/SongLibraryInterface.h"
#include "support/DeviceContentTrees.h"

#include <gtest/gtest.h>

#include <memory>

// A save waiting for the overwrite answer must not reach
// an interface that has gone: the page holding it can be left meanwhile.
TEST (SongLibraryInterfaceLifetime, AnOverwriteAnsweredAfterTheInterfaceWentDoesNothing)
{
    DeviceContentTrees::Device device (true);
    juce::ValueTree song (SongEntry::SongEntryId);
    song.setProperty (MediaEntry::nameId, "Night Drive", nullptr);
    device.runtime.appendChild (song, nullptr);
    // The library gets a copy because a ValueTree node can have only one parent; the equal name is
    // what makes the save ask.
    device.songs.valueTree.appendChild (song.createCopy(), nullptr);
    SongEditBufferInterface editBuffer;
    editBuffer.wrapOrCreate (device.runtime);

    int locks = 0, started = 0, finished = 0;
    LumoDeviceProperties link { LumoDeviceProperties::LumoDevicePropertiesId };
    link.wrap (device.runtime);
    link.onDeviceUiLock = [&locks] (bool) { ++locks; };
    link.valueTree.addListener (&link);

    // Declared outside the block so that the answer outlives the interface, which is destroyed at
    // the closing brace.
    SongLibraryInterface::Callback overwrite;
    {
        auto library = std::make_unique<SongLibraryInterface>();
        library->init (device.runtime, {});
        library->saveSongFromEditBuffer (
            [] (std::function<void (bool)> done) { done (true); }, [&started] { ++started; },
            [&overwrite] (const juce::String&, SongLibraryInterface::Callback yes, SongLibraryInterface::Callback)
            { overwrite = yes; },
            [&finished] { ++finished; });
        ASSERT_TRUE (overwrite != nullptr);
    }
    overwrite();
    EXPECT_EQ (started, 0);
    EXPECT_EQ (locks, 0);
    EXPECT_EQ (finished, 0);

    link.valueTree.removeListener (&link);
}
