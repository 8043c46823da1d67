#include "firmware/VolumeCopy.h"

#include "platform/ToolProcess.h"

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

/** Ended lingering copies are reaped and forgotten. Under copyLock. */
void forgetEndedCopies()
{
    auto& copies = lingeringCopies();
    for (auto i = copies.size(); i-- > 0;)
        if (!copies[i].process->isRunning())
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
            copy = std::make_shared<ToolProcess>();
            if (!copy->start ({ "cp", source.getFullPathName(), target.getFullPathName() }))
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
    return !lingeringCopies().empty();
}
