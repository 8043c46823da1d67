#include "ui/library/SongActionRules.h"

#include "content/library/DirectoryCounters.h"
#include "content/library/MediaLocations.h"
#include "content/library/SongLibrary.h"
#include "device/link/CommProperties.h"
#include "device/state/LumoDeviceProperties.h"
#include "foundation/DebugLog.h"

std::vector<SongActionRules::Action> SongActionRules::listedActions (bool isOnDevice)
{
    std::vector<Action> actions { Action::details };
    if (isOnDevice)
        actions.push_back (Action::play);
    actions.insert (actions.end(), { Action::duplicate, Action::share, Action::remove });
    return actions;
}

void SongActionRules::deleteSongEverywhere (const juce::Uuid& uuid, const juce::ValueTree& persistentTree,
                                            const juce::ValueTree& runtimeTree)
{
    JUCE_ASSERT_MESSAGE_THREAD

    MediaLocations locations (MediaLocations::SongLocationsId);
    locations.wrap (persistentTree);
    CommProperties comm;
    comm.wrap (runtimeTree);
    LumoDeviceProperties device (LumoDeviceProperties::LumoDevicePropertiesId);
    device.wrap (runtimeTree);
    DirectoryCounters counters;
    counters.wrap (persistentTree);

    const auto serial = comm.getHardwareSerialNumber();
    // Taken before the local file goes: it names the instrument's copy too.
    const auto fileName = locations.getFileName (uuid, serial);

    const auto localFile = locations.getLocalFile (uuid);
    if (localFile != juce::File() && localFile.exists() && ! localFile.deleteFile())
        DebugLog ("SongActionRules", "ERROR --- Failed to delete media entry: " + localFile.getFullPathName());

    if (comm.getConnectionStatus() == CommProperties::Connected
        && locations.getDeviceUrl (uuid, serial).toString (true).isNotEmpty() && fileName.isNotEmpty())
        device.doFileDeleteFile ("/Songs", fileName);

    auto entry = locations.getEntry (uuid);
    if (entry.isValid())
        entry.getParent().removeChild (entry, nullptr);

    SongLibrary library;
    library.wrap (runtimeTree);
    if (library.isBound())
        library.removeSong (uuid);

    counters.setSkipSongDirScan (serial, true);
    device.requestSongDirWriteCounter();
}
