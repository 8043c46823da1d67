#pragma once

#include "firmware/FirmwareUpdateProperties.h"

#include <juce_core/juce_core.h>

/** Brings back an instrument stuck in one of its two loader modes, in which
    it shows up as a removable volume: finds that volume, copies the matching
    loader image that the application carries onto it with "cp", and waits
    for the instrument to restart, which it sees as the volume going away.
    One utility lives for one recovery check; its destructor deletes the
    update temporary folder the images are written to. */
class PavonaRecoveryUtility
{
public:
    /** One image carried inside the application. */
    struct FileInfo
    {
        const void* data = nullptr; // not owned
        int size = 0;
        juce::String fileName;
    };

    static const juce::String BootloaderVolumeName;
    static const juce::String FallbackVolumeName;

    /** The bootloader image and the fallback serial-loader image; their data
        is empty when the build carries no such resource (the maker's images
        are never made up: a build takes them from LUMO2_FIRMWARE_IMAGES_DIR). */
    static FileInfo bootloader;
    static FileInfo fallbackLoader;

    /** Whether this build carries both loader images. */
    static bool hasCarriedImages();

    /** Test-only: images to copy instead of the carried ones (tests generate
        images of the right sizes and copy them only into temporary volume
        roots); empty FileInfos put the carried ones back. Call while no
        recovery check runs. */
    static void useImagesForTests (const FileInfo& bootloaderImage, const FileInfo& fallbackImage);

    /** Test-only: behaves as a build that carries no images (undone by
        useImagesForTests with empty FileInfos). */
    static void useNoImagesForTests();

    /** The sizes the carried images have. */
    static constexpr int bootloaderSize = 955648;
    static constexpr int fallbackLoaderSize = 33448;

    /** Binds (never creates) the firmware-update record of the runtime device tree. */
    explicit PavonaRecoveryUtility (juce::ValueTree runtimeDeviceTree);
    ~PavonaRecoveryUtility();

    /** The first mounted volume whose name contains volumeName
        (case-sensitive), or an empty File. */
    static juce::File checkForDriveVolume (const juce::String& volumeName);

    /** Copies image onto the volume named volumeName and waits (for the copy
        a time that grows with the image, 15 s for the restart). True when the
        image was copied and the volume went away. Blocks the calling thread. */
    static bool updateIfNeeded (const juce::String& volumeName, const FileInfo& image);

    /** Whether a firmware update has been started ("firmwareUpdateStarted"). */
    bool isFirmwareUpdateStarted() const;

private:
    FirmwareUpdateProperties firmwareUpdateProperties;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PavonaRecoveryUtility)
};
