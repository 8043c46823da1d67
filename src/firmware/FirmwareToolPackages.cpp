/*
 * Unpacks zips built into the application into folders below the utilities folder. A package kind
 * is an index into one table, which gives the folder, the resource and how an existing folder is
 * treated. extract() looks the resource up and leaves the work to extractZippedData(), which
 * checks the zip before it touches the disk, unpacks it and then sets execute permissions.
 */
#include "firmware/FirmwareToolPackages.h"

#include "BinaryData.h"

#include <sys/stat.h>

namespace
{
struct Package
{
    const char* folder;
    const char* resource;
    // True also overwrites existing files at each unpacking; false keeps files that are already
    // there.
    bool replaceWhenOlder;
    bool onlyInBuildsGivenIt;
};

// The packages by kind: the folder each unpacks into and the zip carried by
// the application. The maker's firmware (kinds 3 and 4) is carried only by
// builds given those images; every build carries the tools.
const Package packages[] = {
    { "nuvrasol_esp32_programmer", "nuvrasol_esp32_programmer.zip", true, false },
    { "dfu-util-mac", "dfu-util-mac.zip", false, false },
    { "capsense", "capsense.zip", false, false },
    { "lumoFw", "lumoFw.zip", false, true },
    { "nxp", "nxp.zip", false, true },
};

/** The compile date and time of this file, as local time. */
juce::Time getBuildTime()
{
    const juce::String date (__DATE__); // "Mmm dd yyyy"
    const juce::String time (__TIME__); // "hh:mm:ss"
    const juce::StringArray months {
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"
    };
    // juce::Time counts months from 0, as the list does: "Mar  5 2024" gives month 2, and trimming
    // the space-padded day gives 5.
    const auto month = months.indexOf (date.substring (0, 3));
    return juce::Time (date.substring (7).getIntValue(), juce::jmax (0, month),
                       date.substring (4, 6).trim().getIntValue(), time.substring (0, 2).getIntValue(),
                       time.substring (3, 5).getIntValue(), time.substring (6, 8).getIntValue(), 0, true);
}

bool addExecutePermission (const juce::File& file)
{
    struct stat info;
    const auto path = file.getFullPathName().toRawUTF8();
    if (::stat (path, &info) != 0)
        return false;
    // The mask drops the file type bits that stat() reports; the permissions are kept and execute
    // is added for all, so 0644 becomes 0755.
    return ::chmod (path, (mode_t) ((info.st_mode & 07777) | 0111)) == 0;
}
} // namespace

// Kind numbers are positions in packages, so reordering the table would change what each kind
// means.
juce::String FirmwareToolPackages::folderName (int kind)
{
    if (kind < 0 || kind >= (int) std::size (packages))
        return {};
    return packages[kind].folder;
}

bool FirmwareToolPackages::isLeftOutOfThisBuild (int kind)
{
    if (kind < 0 || kind >= (int) std::size (packages) || ! packages[kind].onlyInBuildsGivenIt)
        return false;
    int size = 0;
    return BinaryData::getNamedResource (packages[kind].resource, size) == nullptr;
}

juce::Result FirmwareToolPackages::extract (int kind, const juce::File& utilitiesFolder)
{
    if (kind < 0 || kind >= (int) std::size (packages))
        return juce::Result::fail ("unknown utility requested");

    const auto& package = packages[kind];
    int size = 0;
    const auto* data = BinaryData::getNamedResource (package.resource, size);
    // A resource that is not found goes on as size 0, which extractZippedData() turns into a
    // failed result.
    return extractZippedData (data, data != nullptr ? (size_t) size : 0, utilitiesFolder.getChildFile (package.folder),
                              package.replaceWhenOlder);
}

juce::Result FirmwareToolPackages::extractZippedData (const void* zipData, size_t size, const juce::File& folder,
                                                      bool replaceExisting)
{
    if (zipData == nullptr || size == 0)
        return juce::Result::fail ("Unable to find utility");

    // The bytes are not copied, and the zip reads through input, so both must last until unpacking
    // is done.
    juce::MemoryInputStream input (zipData, size, false);
    juce::ZipFile zip (input);
    if (zip.getNumEntries() == 0)
        return juce::Result::fail ("Zipped FW utility file is empty");

    // A folder newer than the build is not emptied: files the zip also holds are overwritten,
    // others in it stay.
    if (replaceExisting && (! folder.exists() || folder.getLastModificationTime() < getBuildTime()))
        folder.deleteRecursively();

    if (! folder.isDirectory() && ! folder.createDirectory().wasOk())
        return juce::Result::fail ("Could not create " + folder.getFullPathName());

    if (zip.uncompressTo (folder, replaceExisting).failed())
        return juce::Result::fail ("Could not extract zipped FW utility to " + folder.getFullPathName());

    // Only the top level is searched, so files in subfolders keep the permissions they were
    // unpacked with.
    for (const auto& file : folder.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, false))
        if (file.getFileExtension().isEmpty() && ! addExecutePermission (file))
            return juce::Result::fail ("Unable to make utility executable - " + file.getFullPathName());

    return juce::Result::ok();
}
