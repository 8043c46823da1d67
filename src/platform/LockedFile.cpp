/*
 * Holds a file descriptor with an exclusive flock from construction to destruction; a descriptor
 * of -1 means the lock was not obtained.
 */
#include "platform/LockedFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

LockedFile::LockedFile (const juce::File& f) : file (f)
{
    // No O_TRUNC: the file is opened before the lock is won, and another holder's contents must
    // survive.
    fd = ::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd >= 0 && ::flock (fd, LOCK_EX | LOCK_NB) != 0)
    {
        ::close (fd);
        fd = -1;
    }
}

LockedFile::~LockedFile()
{
    if (fd >= 0)
        ::close (fd);
}

bool LockedFile::write (const juce::String& text) const
{
    const auto utf8 = text.toStdString();
    return isHeld() && ::ftruncate (fd, 0) == 0 &&
           ::pwrite (fd, utf8.data(), utf8.size(), 0) == (ssize_t) utf8.size() && ::fsync (fd) == 0;
}
