/*
 * Finds USB serial devices from two sources: marked names in the device folder, and by-id links
 * that lead to such names. Both are reduced to bare file names in one list, so a device met twice
 * is kept once; sorting follows, then the names become full paths. A lister built without
 * arguments copies the shared default folders under a lock, so changing the defaults later does
 * not affect it.
 */
#include "platform/SerialPortLister.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>

const juce::String SerialPortLister::usbSerialMarker ("ttyACM");

namespace
{
/** A folder set in the environment variable LUMO2_SERIAL_DEVICE_FOLDER stands
    in for "/dev" (its "by-id" child for "/dev/serial/by-id"), so that a test
    can start the application against a pseudo-terminal linked there. */
juce::File environmentFolder (const char* fallback, const char* child)
{
    const char* folder = std::getenv ("LUMO2_SERIAL_DEVICE_FOLDER");
    // A relative value counts as unset, because juce::File expects an absolute path.
    if (folder == nullptr || *folder == 0 || ! juce::File::isAbsolutePath (folder))
        return juce::File (fallback);
    return child == nullptr ? juce::File (folder) : juce::File (folder).getChildFile (child);
}

juce::CriticalSection defaultsLock;
juce::File defaultDeviceFolder = environmentFolder ("/dev", nullptr);
juce::File defaultByIdFolder = environmentFolder ("/dev/serial/by-id", "by-id");

/** The link's own target, one level deep, made absolute. */
juce::File readLinkOnce (const juce::File& link)
{
    char buffer[PATH_MAX];
    // readlink adds no terminating zero, hence the byte kept free for it.
    const auto n = ::readlink (link.getFullPathName().toRawUTF8(), buffer, sizeof (buffer) - 1);
    if (n <= 0)
        return {};
    buffer[n] = 0;
    // A relative target counts from the link's own folder: "../../ttyACM0" in /dev/serial/by-id
    // gives /dev/ttyACM0.
    return link.getParentDirectory().getChildFile (juce::String::fromUTF8 (buffer));
}
} // namespace

SerialPortLister::SerialPortLister()
{
    const juce::ScopedLock sl (defaultsLock);
    deviceFolder = defaultDeviceFolder;
    byIdFolder = defaultByIdFolder;
}

SerialPortLister::SerialPortLister (const juce::File& devices, const juce::File& byId)
    : deviceFolder (devices), byIdFolder (byId)
{
}

void SerialPortLister::setDefaultFolders (const juce::File& devices, const juce::File& byId)
{
    const juce::ScopedLock sl (defaultsLock);
    defaultDeviceFolder = devices;
    defaultByIdFolder = byId;
}

void SerialPortLister::resetDefaultFolders()
{
    // Restores the fixed system folders, whatever the environment variable named at start-up.
    setDefaultFolders (juce::File ("/dev"), juce::File ("/dev/serial/by-id"));
}

juce::StringArray SerialPortLister::getPortPaths() const
{
    juce::StringArray names;

    for (const auto& entry :
         juce::RangedDirectoryIterator (deviceFolder, false, usbSerialMarker + "*",
                                        juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles))
        names.addIfNotAlreadyThere (entry.getFile().getFileName());

    if (byIdFolder.isDirectory())
    {
        for (const auto& entry : juce::RangedDirectoryIterator (byIdFolder, false, "*", juce::File::findFiles))
        {
            const auto target = readLinkOnce (entry.getFile());
            if (target.getParentDirectory() == deviceFolder && target.getFileName().startsWith (usbSerialMarker) &&
                target.exists())
                names.addIfNotAlreadyThere (target.getFileName());
        }
    }

    // Natural order puts ttyACM2 before ttyACM10.
    names.sortNatural();
    juce::StringArray paths;
    for (const auto& name : names)
        paths.add (deviceFolder.getChildFile (name).getFullPathName());
    return paths;
}
