#pragma once

#include <juce_core/juce_core.h>

#include <cstring>
#include <functional>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

/** Ways to put an entry that is not a regular file (nor a folder) where a
    file is expected: what an owner's disk can hold in a library folder.
    Each makes the entry at the path given; a link's target goes into the
    scratch folder. */
struct OtherEntryKind
{
    const char* name;
    std::function<bool (const juce::File& at, const juce::File& scratch)> make;

    static bool fifo (const juce::File& at) { return ::mkfifo (at.getFullPathName().toRawUTF8(), 0600) == 0; }

    static bool link (const juce::File& at, const juce::String& target)
    {
        return ::symlink (target.toRawUTF8(), at.getFullPathName().toRawUTF8()) == 0;
    }

    /** A socket bound at a short path and renamed into place: a socket's
        path must be short, a library's seldom is. */
    static bool socket (const juce::File& at, const juce::File& scratch)
    {
        const auto bound = scratch.getNonexistentChildFile ("s", "");
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const auto path = bound.getFullPathName();
        if ((size_t) path.getNumBytesAsUTF8() >= sizeof (address.sun_path))
            return false;
        std::strcpy (address.sun_path, path.toRawUTF8());
        const int handle = ::socket (AF_UNIX, SOCK_STREAM, 0);
        const bool made = handle >= 0 && ::bind (handle, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0;
        if (handle >= 0)
            ::close (handle);
        return made && bound.moveFileTo (at);
    }

    static const std::vector<OtherEntryKind>& all()
    {
        static const std::vector<OtherEntryKind> kinds {
            { "Pipe", [] (const juce::File& at, const juce::File&) { return fifo (at); } },
            { "LinkToPipe",
              [] (const juce::File& at, const juce::File& scratch)
              {
                  const auto target = scratch.getNonexistentChildFile ("pipe", "");
                  return fifo (target) && link (at, target.getFullPathName());
              } },
            { "Socket", [] (const juce::File& at, const juce::File& scratch) { return socket (at, scratch); } },
            // Reads without end.
            { "LinkToDevice", [] (const juce::File& at, const juce::File&) { return link (at, "/dev/zero"); } },
        };
        return kinds;
    }
};
