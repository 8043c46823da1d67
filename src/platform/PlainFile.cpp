#include "platform/PlainFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool PlainFile::isPlain (const juce::File& file)
{
    struct stat info {};
    return file.getFullPathName().isNotEmpty() && ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 &&
           S_ISREG (info.st_mode);
}

bool PlainFile::read (const juce::File& file, juce::MemoryBlock& bytes, juce::int64 maximumBytes)
{
    bytes.reset();
    if (file.getFullPathName().isEmpty())
        return false;
    // O_NONBLOCK: a pipe put in the file's place must not hold the open.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;

    struct stat info {};
    bool ok = ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && info.st_size <= maximumBytes;
    if (ok)
    {
        // The size is taken from the descriptor, and one byte more is asked
        // for: a file that grows while it is read is refused, not cut.
        bytes.setSize ((size_t) info.st_size + 1);
        size_t done = 0;
        while (done < bytes.getSize())
        {
            const auto n = ::read (fd, static_cast<char*> (bytes.getData()) + done, bytes.getSize() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += (size_t) n;
        }
        ok = done == (size_t) info.st_size;
        bytes.setSize (done);
    }
    ::close (fd);
    if (! ok)
        bytes.reset();
    return ok;
}
