#pragma once

#include <juce_core/juce_core.h>

/** Test support: what a command-line tool (sox, python3, …) prints, trimmed,
    for tests that read the files the application wrote with outside tools. */
namespace ToolOutput
{
inline juce::String of (const juce::StringArray& arguments)
{
    juce::ChildProcess process;
    if (! process.start (arguments))
        return "cannot start " + arguments[0];
    auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    return output.trim();
}
} // namespace ToolOutput
