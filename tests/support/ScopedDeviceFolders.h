#pragma once

#include "platform/SerialPortLister.h"
#include "platform/VolumeRoots.h"

/** For its lifetime, points the serial-port lister at a device folder "dev"
    inside the given (temporary) home and the volume roots at an empty
    "media" folder there, so that a simulated instrument linked into "dev" as
    ttyACM0 is the only instrument the application finds. */
class ScopedDeviceFolders
{
public:
    explicit ScopedDeviceFolders (const juce::File& home)
        : deviceFolder (home.getChildFile ("dev")), mediaFolder (home.getChildFile ("media"))
    {
        ready = deviceFolder.createDirectory().wasOk() && mediaFolder.createDirectory().wasOk();
        SerialPortLister::setDefaultFolders (deviceFolder, deviceFolder.getChildFile ("serial/by-id"));
        VolumeRoots::set ({ mediaFolder });
    }

    ~ScopedDeviceFolders()
    {
        SerialPortLister::resetDefaultFolders();
        VolumeRoots::set ({});
    }

    const juce::File deviceFolder, mediaFolder;
    bool ready = false;

    ScopedDeviceFolders (const ScopedDeviceFolders&) = delete;
    ScopedDeviceFolders& operator= (const ScopedDeviceFolders&) = delete;
};
