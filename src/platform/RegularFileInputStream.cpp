#include "platform/RegularFileInputStream.h"

#include <algorithm>
#include <cerrno>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

RegularFileInputStream::RegularFileInputStream (const juce::File& file, Links links)
{
    // Looked at before it is opened: an open alone does something to a
    // device (a terminal's raises its lines). Then opened without waiting
    // (a pipe's open waits for a writer otherwise) and without becoming a
    // controlling terminal, in case the entry changed kind since the look,
    // and the descriptor itself is asked what it is.
    const auto* path = file.getFullPathName().toRawUTF8();
    struct stat looked
    {
    };
    if ((links == Links::refuse ? ::lstat (path, &looked) : ::stat (path, &looked)) != 0 || ! S_ISREG (looked.st_mode))
        return;
    const auto handle =
        ::open (path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (links == Links::refuse ? O_NOFOLLOW : 0));
    if (handle < 0)
        return;
    struct stat info
    {
    };
    if (::fstat (handle, &info) != 0 || ! S_ISREG (info.st_mode))
    {
        ::close (handle);
        return;
    }
    // Reads of a regular file never wait anyway; the flag goes so that the
    // reads behave as a plain open's would on any file system.
    if (const auto flags = ::fcntl (handle, F_GETFL); flags >= 0)
        ::fcntl (handle, F_SETFL, flags & ~O_NONBLOCK);
    fd = handle;
    totalLength = (juce::int64) info.st_size;
}

RegularFileInputStream::~RegularFileInputStream()
{
    if (fd >= 0)
        ::close (fd);
}

bool RegularFileInputStream::isRegularFile (const juce::File& file)
{
    struct stat info
    {
    };
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

bool RegularFileInputStream::isExhausted()
{
    return fd < 0 || position >= totalLength;
}

int RegularFileInputStream::read (void* destination, int maxBytesToRead)
{
    if (fd < 0 || maxBytesToRead <= 0)
        return 0;
    auto* out = static_cast<char*> (destination);
    int done = 0;
    while (done < maxBytesToRead)
    {
        const auto got = ::read (fd, out + done, (size_t) (maxBytesToRead - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += (int) got;
    }
    position += done;
    return done;
}

bool RegularFileInputStream::setPosition (juce::int64 newPosition)
{
    if (fd < 0 || ::lseek (fd, (off_t) newPosition, SEEK_SET) < 0)
        return false;
    position = newPosition;
    return true;
}

bool RegularFileInputStream::readWhole (const juce::File& file, juce::MemoryBlock& bytes, juce::int64 maximumBytes,
                                        Links links)
{
    RegularFileInputStream in (file, links);
    const auto size = in.getTotalLength();
    bool whole = false;
    if (in.openedOk() && size <= std::min (maximumBytes, (juce::int64) std::numeric_limits<int>::max() - 1))
    {
        // One byte more than the file holds: reading it tells a file that grew.
        bytes.setSize ((size_t) size + 1, false);
        whole = in.read (bytes.getData(), (int) size + 1) == (int) size;
    }
    bytes.setSize (whole ? (size_t) size : 0, false);
    return whole;
}
