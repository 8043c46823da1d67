#pragma once

#include <juce_core/juce_core.h>

/** The tool and firmware packages the application carries as zips, by kind
    (the service's FwUtility numbers): the folder each unpacks into below the
    update utilities folder, and the unpacking itself. The maker's firmware
    is carried only by builds given those images; every build carries the
    tools. */
class FirmwareToolPackages
{
public:
    /** The folder of a package kind, or an empty text for an unknown kind. */
    static juce::String folderName (int kind);

    /** True for a package this build goes without by design: the maker's
        firmware, when the build was not given it. A tool package is never
        left out; one that is missing is a fault of the build. */
    static bool isLeftOutOfThisBuild (int kind);

    /** Unpacks the carried package of kind into its folder below utilitiesFolder. */
    static juce::Result extract (int kind, const juce::File& utilitiesFolder);

    /** Unpacks a zip into folder, making files without an extension
        executable. With replaceExisting, a folder older than this build is
        emptied first and existing files are overwritten. */
    static juce::Result extractZippedData (const void* zipData, size_t size, const juce::File& folder,
                                           bool replaceExisting);

private:
    FirmwareToolPackages() = delete;
};
