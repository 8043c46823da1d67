#pragma once

#include "content/editbuffer/SongEditBufferManager.h"
#include "content/library/MediaLocations.h"
#include "content/library/PresetLibrary.h"
#include "content/library/PresetManager.h"
#include "content/library/SongManager.h"
#include "content/records/TuningLibrary.h"
#include "device/instances/DeviceInstance.h"
#include "device/link/CommProperties.h"
#include "foundation/LumoAppProperties.h"

class FirmwareUpdaterService;

/** Device instance of the first-generation instrument ("LumoType") and base
    of the second generation's. It owns the device's application settings,
    the connection record, the libraries with their folder managers and the
    song edit buffer; it builds the connection object and switches it on and
    off through the record's "enabled" property, starts the firmware update
    service, and at every start fills the content: the built-in tunings, the
    factory content unpacked into the shared "Common" folder, the updater
    tools, the folder managers and the edit buffer. */
class LumoDeviceInstance : public DeviceInstance
{
public:
    static const juce::Identifier DeviceId;

    /** Bytes of a zipped content bundle. */
    struct ContentBundle
    {
        const void* data = nullptr;
        size_t size = 0;
    };

    LumoDeviceInstance();
    ~LumoDeviceInstance() override;

    void init (const juce::ValueTree& persistentRootTree, const juce::ValueTree& runtimeRootTree) override;
    void initAppData() override;
    void initComms() override;

    /** Gives the firmware update service its feed on the update host of this
        build and starts its first feed check. */
    void initFwUpdater() override;

    /** Imports the built-in tunings, unpacks the factory content (replacing
        what is there) and the updater tools, binds the preset library and the
        location indexes, starts the song and preset folder managers and
        builds the edit buffer last. */
    void initContent() override;
    void start() override;
    void stop() override;
    juce::Identifier getDeviceId() override { return DeviceId; }

    /** Whether the connection record reads "enabled". */
    bool isConnectionEnabled() const;

    /** The update host of this build (empty unless the build sets
        LUMO2_FIRMWARE_UPDATE_HOST): without one the feed address is empty
        and no feed is ever read. */
    static juce::String getFirmwareUpdateHost();

    /** Removes what a run that ended early (a crash, a kill) left in the
        temporary content folder: its reads from the instrument. Files of
        this run stay. initContent calls it; the other areas' leftovers are
        swept by the application's start. */
    static void removeTemporaryLeftovers();

    /** The factory content initContent unpacks: the program's own bundle
        unless replaced before initContent. */
    ContentBundle factoryContent;

    LumoAppProperties appProperties;

    /** The working copy of the instrument's song, initialised last of the content. */
    SongEditBufferManager editBufferManager;

protected:
    /** The connection record. Its writes are not heard by itself, only by the
        connection object and the other records on the node. */
    CommProperties commProperties;

public:
    PresetLibrary presetLibrary;
    TuningLibrary tuningLibrary;

    /** The two worker threads of the folder scans, below normal priority;
        they outlive the managers. */
    juce::ThreadPool contentPool { contentPoolThreads, 0, juce::Thread::Priority::low };

    std::unique_ptr<SongManager> songManager;
    std::unique_ptr<PresetManager> presetManager;
    MediaLocations songLocations { MediaLocations::SongLocationsId };
    MediaLocations presetLocations { MediaLocations::PresetLocationsId };
    MediaLocations sampleLocations { MediaLocations::SampleLocationsId };

protected:
    static constexpr int contentPoolThreads = 2;

    /** Makes comm (destroying one made earlier), starts it on the two device
        trees and binds the connection record, which the connection creates. */
    void startConnection (std::unique_ptr<Comm> connection);

private:
    /** The process-wide firmware update service; made here, with this
        instance's folders and trees, when nothing made it before. */
    FirmwareUpdaterService& getFirmwareUpdater();

    void importBuiltInTunings();
    juce::Result unpackFactoryContent (const juce::File& folder) const;
    void extractUpdaterTools();

    /** Whether this instance made the firmware update service, which then
        goes with it. */
    bool ownsFirmwareUpdater = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LumoDeviceInstance)
};
