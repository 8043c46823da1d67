#pragma once

#include "content/library/MediaLocations.h"
#include "content/library/PresetManager.h"
#include "content/editbuffer/SongEditBufferManager.h"
#include "content/library/SongManager.h"
#include "device/instances/DeviceInstance.h"
#include "device/link/CommProperties.h"
#include "foundation/LumoAppProperties.h"

/** Device instance of the first-generation instrument ("LumoType") and base
    of the second generation's. It owns the device's application settings and
    the connection record, builds the connection object, and switches the
    connection on and off through the record's "enabled" property. The
    firmware updater and the content set-up join through initFwUpdater and
    initContent. */
class LumoDeviceInstance : public DeviceInstance
{
public:
    static const juce::Identifier DeviceId;

    LumoDeviceInstance() = default;
    ~LumoDeviceInstance() override;

    void init (const juce::ValueTree& persistentRootTree, const juce::ValueTree& runtimeRootTree) override;
    void initAppData() override;
    void initComms() override;
    void initFwUpdater() override {}
    /** Binds the location indexes (created when missing) and the song and
        preset libraries, starts their folder managers on the content pool, and
        builds the edit buffer last. */
    void initContent() override;
    void start() override;
    void stop() override;
    juce::Identifier getDeviceId() override { return DeviceId; }

    LumoAppProperties appProperties;

    /** The working copy of the instrument's song, initialised last of the content. */
    SongEditBufferManager editBufferManager;

    /** Whether the connection record reads "enabled". */
    bool isConnectionEnabled() const;

    /** The worker pool of the library's folder scans; it outlives the managers. */
    juce::ThreadPool contentPool { contentPoolThreads };

    MediaLocations presetLocations { MediaLocations::PresetLocationsId };
    MediaLocations songLocations { MediaLocations::SongLocationsId };
    MediaLocations sampleLocations { MediaLocations::SampleLocationsId };
    std::unique_ptr<SongManager> songManager;
    std::unique_ptr<PresetManager> presetManager;

protected:
    /** One thread per watched folder (each folder's scan keeps its thread)
        and two for reading the files a scan found. */
    static constexpr int contentPoolThreads = 8;

    /** Makes comm (destroying one made earlier), starts it on the two device
        trees and binds the connection record, which the connection creates. */
    void startConnection (std::unique_ptr<Comm> connection);

    /** The connection record. Its writes are not heard by itself, only by the
        connection object and the other records on the node. */
    CommProperties commProperties;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LumoDeviceInstance)
};
