#pragma once

#include <juce_core/juce_core.h>

/** How often the threads of this process have gone to sleep and been woken,
    as the kernel counts it (voluntary_ctxt_switches below /proc/self/task):
    a thread with nothing to do should hardly add to it. */
namespace ThreadWakeUps
{
inline juce::Array<juce::File> tasks()
{
    return juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false);
}

/** A field of the thread's status file (its folder below /proc/self/task). */
inline juce::String statusField (const juce::File& task, const juce::String& field)
{
    for (const auto& line : juce::StringArray::fromLines (task.getChildFile ("status").loadFileAsString()))
        if (line.startsWith (field + ":"))
            return line.fromFirstOccurrenceOf (":", false, false).trim();
    return {};
}

/** The times the thread slept so far. */
inline long of (const juce::File& task)
{
    return (long) statusField (task, "voluntary_ctxt_switches").getLargeIntValue();
}

/** The thread's scheduling state as the kernel reports it: "S (sleeping)"
    while it waits, "R (running)" while it runs or is ready to. */
inline juce::String stateOf (const juce::File& task)
{
    return statusField (task, "State");
}

/** The ids of this process's threads, those with the given name only when
    one is given. */
inline juce::StringArray threadIds (const juce::String& name = {})
{
    juce::StringArray ids;
    for (const auto& task : tasks())
        if (name.isEmpty() || task.getChildFile ("comm").loadFileAsString().trim() == name)
            ids.add (task.getFileName());
    return ids;
}

/** The thread's folder below /proc/self/task. */
inline juce::File task (const juce::String& threadId)
{
    return juce::File ("/proc/self/task").getChildFile (threadId);
}

/** The sum over every thread but those given. */
inline long ofThreadsBut (const juce::StringArray& others)
{
    long total = 0;
    for (const auto& t : tasks())
        if (! others.contains (t.getFileName()))
            total += of (t);
    return total;
}
} // namespace ThreadWakeUps
