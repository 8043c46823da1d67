/*
 * Chooses between a direct call and callAsync by the current thread, after dropping an empty
 * callable, which asserts in debug builds.
 */
#include "foundation/MessageThread.h"

#include <juce_events/juce_events.h>

void callOnMessageThread (std::function<void()> callable)
{
    jassert (callable != nullptr);
    if (callable == nullptr)
        return;
    if (juce::MessageManager::existsAndIsCurrentThread())
        callable();
    else
        juce::MessageManager::callAsync (std::move (callable));
}
