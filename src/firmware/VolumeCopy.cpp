#include "firmware/VolumeCopy.h"

#include "platform/ToolProcess.h"

#include <memory>
#include <mutex>

namespace
{
std::mutex& copyLock()
{
    static std::mutex lock;
    return lock;
}

std::unique_ptr<ToolProcess>& lingeringCopy()
{
    static std::unique_ptr<ToolProcess> process;
    return process;
}

constexpr int pollIntervalMs = 2;
} // namespace

VolumeCopy::Outcome VolumeCopy::run (const juce::File& source, const juce::File& target, int timeoutMs, int& exitCode,
                                   const std::function<void()>& onStarted)
{
    std::lock_guard<std::mutex> lock (copyLock());

    // The earlier copy would go on writing the same target under the new one.
    if (auto& previous = lingeringCopy(); previous != nullptr)
    {
        previous->kill();
        previous.reset();
    }

    auto copy = std::make_unique<ToolProcess>();
    if (!copy->start ({ "cp", source.getFullPathName(), target.getFullPathName() }))
        return Outcome::notStarted;

    if (onStarted)
        onStarted();

    if (!copy->waitForExit (timeoutMs, pollIntervalMs))
    {
        lingeringCopy() = std::move (copy);
        return Outcome::timedOut;
    }

    exitCode = copy->getExitCode();
    return Outcome::ended;
}

bool VolumeCopy::isLingeringCopyRunning()
{
    std::lock_guard<std::mutex> lock (copyLock());
    return lingeringCopy() != nullptr && lingeringCopy()->isRunning();
}
