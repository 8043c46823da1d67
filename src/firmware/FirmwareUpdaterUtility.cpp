#include "firmware/FirmwareUpdaterUtility.h"
#include "firmware/UpdateWaits.h"

#include "platform/PlainFile.h"
#include "platform/ToolProcess.h"

namespace
{
// How often the end of a tool that closed its output is looked for.
constexpr int exitPollMs = 10;
} // namespace

FirmwareUpdaterUtility::FirmwareUpdaterUtility (const juce::String& updaterName, const juce::String& path)
    : updaterPath (path), name (updaterName)
{
}

bool FirmwareUpdaterUtility::isRelevantFirmware (const juce::File& file) const
{
    const auto extension = file.getFileExtension();
    for (const auto& allowed : getAllowedExtensions())
        if (extension == allowed)
            return true;
    return false;
}

void FirmwareUpdaterUtility::passCompleteLines (juce::MemoryBlock& buffer, const LineCallback& onLine)
{
    const auto* bytes = static_cast<const char*> (buffer.getData());
    const auto size = buffer.getSize();

    size_t lastEnd = size;
    for (size_t i = size; i-- > 0;)
        if (bytes[i] == '\n' || bytes[i] == '\r')
        {
            lastEnd = i;
            break;
        }
    if (lastEnd == size)
        return;

    size_t start = 0;
    for (size_t i = 0; i <= lastEnd; ++i)
        if (bytes[i] == '\n' || bytes[i] == '\r')
        {
            if (onLine)
                onLine (juce::String::fromUTF8 (bytes + start, (int) (i - start)));
            start = i + 1;
        }

    juce::MemoryBlock rest (bytes + lastEnd + 1, size - lastEnd - 1);
    buffer.swapWith (rest);
}

int FirmwareUpdaterUtility::executeCommand (juce::StringArray arguments, const LineCallback& onLine)
{
    arguments.insert (0, updaterFile.getFullPathName());
    log ("Executing: " + arguments.joinIntoString (" "));

    // The whole spacing is slept, not the rest of it: the tools need the
    // instrument's USB side to settle after a run.
    const auto now = juce::Time::getMillisecondCounter();
    if (lastCommandTime != 0 && now - lastCommandTime < (juce::uint32) minTimeBetweenCommands)
        UpdateWaits::sleep (minTimeBetweenCommands);
    lastCommandTime = juce::Time::getMillisecondCounter();

    // A missing tool must read as "did not start", not as the exit code of a
    // failed exec.
    if (updaterFile == juce::File() || ! updaterFile.existsAsFile())
        return -1;

    ToolProcess process;
    if (! process.start (arguments))
        return -1;

    // A tool that hangs, or outlives the application's quit, is ended: no
    // run waits on it for ever, neither while it prints nor after it has
    // closed its output.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, toolTimeLimitMs);
    const auto mustEnd = [&]
    {
        if (juce::Time::getMillisecondCounter() < deadline && ! (shouldEndTool && shouldEndTool()))
            return false;
        log ("Ending " + name + ": it ran too long or the application is quitting");
        process.kill();
        return true;
    };
    juce::MemoryBlock pending;
    char block[1024];
    for (;;)
    {
        // Asked on every pass: a hung tool that keeps printing must end too.
        if (mustEnd())
            return -1;
        const auto n = process.readOutput (block, (int) sizeof (block), 100);
        if (n < 0)
            continue;
        if (n == 0)
            break;
        pending.append (block, (size_t) n);
        passCompleteLines (pending, onLine);
    }

    // Bytes after the last line end are dropped: a last line without its line
    // end is not passed on.
    while (! process.waitForExit (exitPollMs, exitPollMs))
        if (mustEnd())
            return -1;
    return process.getExitCode();
}

bool FirmwareUpdaterUtility::runTool (const juce::File& file, juce::Thread* thread, const juce::StringArray& arguments)
{
    // The tool is handed the image's path: never a link it would follow.
    if (! PlainFile::isPlain (file) || ! updaterFile.existsAsFile() || isStopRequested (thread))
        return false;

    return executeCommand (arguments, [this] (const juce::String& line) { log (line); }) == 0;
}
