#include "support/MessageLoopWait.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

namespace juce
{
// Declared by the framework for its plug-in message threads only.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
void pumpSlice (int milliseconds)
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm != nullptr && mm->isThisTheMessageThread())
        mm->runDispatchLoopUntil (milliseconds);
    else
        juce::Thread::sleep (milliseconds);
}
} // namespace

bool MessageLoopWait::until (const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() >= deadline)
            return condition();
        pumpSlice (2);
    }
    return true;
}

void MessageLoopWait::pumpFor (int milliseconds)
{
    // At least one slice: a process descheduled past the deadline still
    // delivers what was posted before the call.
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + milliseconds;
    do
        pumpSlice (2);
    while (juce::Time::getMillisecondCounterHiRes() < deadline);
}

bool MessageLoopWait::runPostedMessages (int timeoutMs)
{
    // Shared with the posted message, which may outlive a wait that gave up.
    auto ran = std::make_shared<std::atomic<bool>> (false);
    if (! juce::MessageManager::callAsync ([ran] { *ran = true; }))
        return false;
    return until ([ran] { return ran->load(); }, timeoutMs);
}

void MessageLoopWait::turn()
{
    juce::dispatchNextMessageOnSystemQueue (false);
}
