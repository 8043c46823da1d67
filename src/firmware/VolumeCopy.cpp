#include "firmware/VolumeCopy.h"

#include "foundation/Pathfinder.h"
#include "platform/PlainFile.h"
#include "platform/ToolProcess.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <mutex>
#include <vector>

namespace
{
/** A copy that outlived its wait, and what it copies where. */
struct Lingering
{
    juce::File source, target;
    std::shared_ptr<ToolProcess> process;
};

std::mutex& copyLock()
{
    static std::mutex lock;
    return lock;
}

/** The copies that outlived their wait. A copy still writing when the
    process ends is let go on its own: ending it would cut the image on the
    instrument's volume. */
struct LingeringCopies
{
    ~LingeringCopies()
    {
        for (auto& copy : copies)
            if (copy.process->isRunning())
                copy.process->detach();
    }

    std::vector<Lingering> copies;
};

std::vector<Lingering>& lingeringCopies()
{
    static LingeringCopies lingering;
    return lingering.copies;
}

constexpr int pollIntervalMs = 2;
constexpr int baseTimeoutMs = 10000;
constexpr juce::int64 slowBytesPerSecond = 16384;

/** The lock of one target, shared by every run of this user that copies
    onto it. It lies in the user's own temporary folder: in a folder others
    can write, another account could take a target's lock and keep every
    copy off that volume. */
juce::File lockFileFor (const juce::File& target)
{
    return Pathfinder::getTemporaryFolder()
        .getChildFile ("VolumeCopy")
        .getChildFile (juce::String::toHexString (target.getFullPathName().hashCode64()) + ".lock");
}

constexpr int targetTaken = -2;

/** The target's lock, taken: a descriptor (above the standard ones, closed
    on exec) whose copy the cp receives, so that the lock lasts as long as cp
    writes, whatever becomes of this process. targetTaken while another cp
    holds it; -1 when the lock cannot be had at all. */
int lockTarget (const juce::File& target)
{
    const auto lockFile = lockFileFor (target);
    const auto folder = lockFile.getParentDirectory();
    if (Pathfinder::createPathIfMissing (folder.getParentDirectory()))
        ::mkdir (folder.getFullPathName().toRawUTF8(), 0700); // may be there already
    if (! folder.isDirectory())
        return -1;
    const int fd = ::open (lockFile.getFullPathName().toRawUTF8(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    if (::flock (fd, LOCK_EX | LOCK_NB) != 0)
    {
        ::close (fd);
        return errno == EWOULDBLOCK ? targetTaken : -1;
    }
    const int high = ::fcntl (fd, F_DUPFD_CLOEXEC, 10);
    ::close (fd); // the lock stays with the copy of the descriptor
    return high;
}

/** Ended lingering copies are reaped and forgotten. Under copyLock. */
void forgetEndedCopies()
{
    auto& copies = lingeringCopies();
    for (auto i = copies.size(); i-- > 0;)
        if (! copies[i].process->isRunning())
            copies.erase (copies.begin() + (std::ptrdiff_t) i);
}
} // namespace

int VolumeCopy::timeoutFor (juce::int64 bytes)
{
    const auto extra = juce::jmax<juce::int64> (0, bytes) * 1000 / slowBytesPerSecond;
    return (int) juce::jmin<juce::int64> (std::numeric_limits<int>::max(), baseTimeoutMs + extra);
}

VolumeCopy::Outcome VolumeCopy::run (const juce::File& source, const juce::File& target, int timeoutMs, int& exitCode,
                                     const std::function<void()>& onStarted, const std::function<bool()>& shouldStop)
{
    std::shared_ptr<ToolProcess> copy;
    {
        std::lock_guard<std::mutex> lock (copyLock());
        forgetEndedCopies();

        // Never two copies onto one target: the same image joins the copy
        // already writing it; another one waits for a later attempt.
        auto& copies = lingeringCopies();
        for (auto i = copies.size(); i-- > 0;)
            if (copies[i].target == target)
            {
                if (copies[i].source != source)
                    return Outcome::targetBusy;
                copy = copies[i].process;
                copies.erase (copies.begin() + (std::ptrdiff_t) i);
                break;
            }

        if (copy == nullptr)
        {
            // cp follows a link it is handed: only a plain file is copied,
            // and -P copies a link put in its place meanwhile as a link,
            // never what it points to.
            if (! PlainFile::isPlain (source))
                return Outcome::notStarted;

            // A copy this process does not know (one an earlier start left
            // running, or another instance's) still holds the target's lock.
            const int lock = lockTarget (target);
            if (lock == targetTaken)
                return Outcome::targetBusy;
            if (lock < 0)
                return Outcome::notStarted;

            // In a session of its own: a terminal's interrupt or hang-up
            // that ends the application never cuts the image.
            ToolProcess::Options options;
            options.ownSession = true;
            options.passedDescriptor = lock;
            copy = std::make_shared<ToolProcess>();
            const bool started =
                copy->start ({ "cp", "-P", source.getFullPathName(), target.getFullPathName() }, options);
            ::close (lock);
            if (! started)
                return Outcome::notStarted;
        }
    }

    if (onStarted)
        onStarted();

    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);
    while (copy->isRunning())
    {
        if (juce::Time::getMillisecondCounter() >= deadline || (shouldStop && shouldStop()))
        {
            std::lock_guard<std::mutex> lock (copyLock());
            lingeringCopies().push_back ({ source, target, copy });
            return Outcome::timedOut;
        }
        juce::Thread::sleep (pollIntervalMs);
    }

    exitCode = copy->getExitCode();
    return Outcome::ended;
}

bool VolumeCopy::isLingeringCopyRunning()
{
    std::lock_guard<std::mutex> lock (copyLock());
    forgetEndedCopies();
    return ! lingeringCopies().empty();
}
