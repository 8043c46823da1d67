#pragma once

#include <juce_core/juce_core.h>

#include <unistd.h>

/** The processor time of a process as the kernel accounts it. */
namespace ProcessorTime
{
/** The seconds the process has used so far, in user and system mode, all
    its threads (ended ones included): utime and stime in /proc/<pid>/stat.
    Negative when unreadable. */
inline double secondsOf (int pid)
{
    // After the name in parentheses come the state (field 3), ..., utime (14)
    // and stime (15). Trimmed first: the space after the parenthesis would
    // count as an empty field.
    const auto stat = juce::File ("/proc/" + juce::String (pid) + "/stat").loadFileAsString();
    const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false).trim(), " ", "");
    if (fields.size() <= 12)
        return -1.0;
    return (fields[11].getDoubleValue() + fields[12].getDoubleValue()) / (double) ::sysconf (_SC_CLK_TCK);
}
} // namespace ProcessorTime
