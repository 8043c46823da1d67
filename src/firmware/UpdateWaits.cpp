/*
 * Sends each wait to the installed sleeper or, when there is none, to a real thread sleep.
 */
#include "firmware/UpdateWaits.h"

#include <juce_core/juce_core.h>

#include <mutex>

namespace
{
std::mutex& sleeperLock()
{
    static std::mutex lock;
    return lock;
}

UpdateWaits::Sleeper& installedSleeper()
{
    static UpdateWaits::Sleeper sleeper;
    return sleeper;
}
} // namespace

void UpdateWaits::sleep (int milliseconds)
{
    Sleeper sleeper;
    {
        // Copied under the lock but called outside it, so a long wait holds up neither other waits
        // nor setSleeperForTests.
        std::lock_guard<std::mutex> lock (sleeperLock());
        sleeper = installedSleeper();
    }
    if (sleeper)
        sleeper (milliseconds);
    else
        juce::Thread::sleep (milliseconds);
}

void UpdateWaits::setSleeperForTests (Sleeper sleeper)
{
    std::lock_guard<std::mutex> lock (sleeperLock());
    installedSleeper() = std::move (sleeper);
}
