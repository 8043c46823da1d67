/*
 * Puts a file under a new name in three ordered steps: fsync of the source, the rename itself,
 * then fsync of the target's folder. Each flush goes through one function, which first looks for a
 * replacement kept in process-wide state behind a mutex and turns to the disk only when there is
 * none.
 */
#include "platform/DurableRename.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace
{
std::mutex& replacedFlushLock()
{
    static std::mutex lock;
    return lock;
}

std::function<bool (const juce::File&)>& replacedFlush()
{
    static std::function<bool (const juce::File&)> flush;
    return flush;
}
} // namespace

DurableRename::ScopedFlush::ScopedFlush (std::function<bool (const juce::File&)> flush)
{
    const std::lock_guard<std::mutex> guard (replacedFlushLock());
    jassert (replacedFlush() == nullptr);
    replacedFlush() = std::move (flush);
}

DurableRename::ScopedFlush::~ScopedFlush()
{
    const std::lock_guard<std::mutex> guard (replacedFlushLock());
    replacedFlush() = nullptr;
}

bool DurableRename::flush (const juce::File& fileOrFolder)
{
    {
        const std::lock_guard<std::mutex> guard (replacedFlushLock());
        // The replacement runs with the lock held, so it must not itself call flush or make or
        // destroy a ScopedFlush: the mutex is not recursive.
        if (replacedFlush() != nullptr)
            return replacedFlush() (fileOrFolder);
    }
    const int fd = ::open (fileOrFolder.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY);
    if (fd < 0)
        return false;
    const bool flushed = ::fsync (fd) == 0;
    ::close (fd);
    return flushed;
}

DurableRename::Outcome DurableRename::rename (const juce::File& from, const juce::File& to, juce::String& failure)
{
    // Flushed before the rename, so that the new name never stands for bytes still waiting to be
    // written.
    if (! flush (from))
    {
        failure = "could not flush " + from.getFullPathName() + " to the disk";
        return Outcome::failed;
    }
    if (::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) != 0)
    {
        // errno is copied at once, since building the message may overwrite it.
        const int error = errno;
        failure = juce::String (std::strerror (error));
        return error == EXDEV ? Outcome::otherFileSystem : Outcome::failed;
    }
    if (! flush (to.getParentDirectory()))
    {
        failure = "could not flush " + to.getParentDirectory().getFullPathName() + " to the disk";
        return Outcome::renamedFolderUnsynced;
    }
    return Outcome::renamed;
}
