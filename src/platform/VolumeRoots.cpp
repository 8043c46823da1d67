#include "platform/VolumeRoots.h"

#include <cstdlib>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace
{
juce::CriticalSection& rootsLock()
{
    static juce::CriticalSection lock;
    return lock;
}

juce::Array<juce::File>& overrideRoots()
{
    static juce::Array<juce::File> roots;
    return roots;
}

juce::String userName()
{
    if (const auto* user = std::getenv ("USER"); user != nullptr && *user != 0)
        return juce::String (juce::CharPointer_UTF8 (user));

    // Looked up into a buffer of our own: the framework's logon name comes
    // from the one record the C library shares between threads, which the
    // recovery checks of several links, looking at the volumes at the same
    // time, would overwrite under each other.
    std::vector<char> buffer (16384);
    passwd record {};
    passwd* found = nullptr;
    if (getpwuid_r (getuid(), &record, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_name != nullptr)
        return juce::String (juce::CharPointer_UTF8 (found->pw_name));
    return {};
}
} // namespace

juce::Array<juce::File> VolumeRoots::get()
{
    {
        const juce::ScopedLock sl (rootsLock());
        if (! overrideRoots().isEmpty())
            return overrideRoots();
    }

    juce::Array<juce::File> roots;
    const auto user = userName();
    // A user name that is not one plain folder name must not point the search elsewhere.
    if (user.isNotEmpty() && ! user.containsAnyOf ("/\\") && user != "." && user != "..")
    {
        roots.add (juce::File ("/media").getChildFile (user));
        roots.add (juce::File ("/run/media").getChildFile (user));
    }
    roots.add (juce::File ("/mnt"));
    return roots;
}

void VolumeRoots::set (const juce::Array<juce::File>& roots)
{
    const juce::ScopedLock sl (rootsLock());
    overrideRoots() = roots;
}

juce::Array<juce::File> VolumeRoots::listVolumes()
{
    juce::Array<juce::File> volumes;
    for (const auto& root : get())
    {
        auto folders = root.findChildFiles (juce::File::findDirectories, false);
        struct ByName
        {
            static int compareElements (const juce::File& a, const juce::File& b)
            {
                return a.getFileName().compare (b.getFileName());
            }
        } byName;
        folders.sort (byName);
        volumes.addArray (folders);
    }
    return volumes;
}
