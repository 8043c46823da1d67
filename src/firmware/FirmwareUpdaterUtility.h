#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** An updater that knows one firmware tool: which file extensions it
    installs, whether the instrument must be in its bootloader first, and how
    to run the tool on one file. The base runs the tool as a child process
    with an argument list (no shell), spaces the runs and passes the tool's
    output on line by line. */
class FirmwareUpdaterUtility
{
public:
    using LineCallback = std::function<void (const juce::String&)>;

    FirmwareUpdaterUtility (const juce::String& name, const juce::String& updaterPath);
    virtual ~FirmwareUpdaterUtility() = default;

    /** Installs one file; true on success. thread is the calling service
        thread, whose stop request the updater honours before a tool run. */
    virtual bool performUpdate (const juce::String& serialPortName, const juce::File& file, juce::Thread* thread) = 0;

    /** The extensions installed, each with its dot. */
    virtual juce::StringArray getAllowedExtensions() const = 0;

    /** Whether the instrument must be in its bootloader first. */
    virtual bool isDfuRequired() const { return false; }

    /** Whether the file's extension is one of the allowed ones, exactly (case included). */
    virtual bool isRelevantFirmware (const juce::File& file) const;

    /** Whether a tool executable must exist. */
    virtual bool requiresUpdaterFile() const { return true; }

    /** Runs updaterFile with arguments, handing every output line to onLine
        as it arrives. Returns the exit code, or -1 when the tool does not start. */
    int executeCommand (juce::StringArray arguments, const LineCallback& onLine);

    /** Splits complete lines off the front of buffer (at each "\n" or "\r",
        so CR LF gives an empty second line) and hands them to onLine; the
        bytes after the last line end stay in buffer. */
    static void passCompleteLines (juce::MemoryBlock& buffer, const LineCallback& onLine);

    static bool isStopRequested (juce::Thread* thread) { return thread != nullptr && thread->threadShouldExit(); }

    LineCallback onError;
    LineCallback onLog;
    juce::String updaterPath;
    juce::File updaterFile;
    juce::String name;
    juce::uint32 lastCommandTime = 0;
    int minTimeBetweenCommands = 1000;
    /** The longest a tool may run before it is ended. */
    int toolTimeLimitMs = 10 * 60 * 1000;
    /** Asked while a tool runs: true ends it (the application is quitting). */
    std::function<bool()> shouldEndTool;

protected:
    void log (const juce::String& text) const
    {
        if (onLog)
            onLog (text);
    }
    void error (const juce::String& text) const
    {
        if (onError)
            onError (text);
    }

    /** The shared body of the tools that take a file and a serial port:
        false without the file, the tool or when stopping; else the tool's
        exit code decides. */
    bool runTool (const juce::File& file, juce::Thread* thread, const juce::StringArray& arguments);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FirmwareUpdaterUtility)
};
