#pragma once

#include <juce_core/juce_core.h>

/** The firmware update's own log: lines gather in memory, each stamped with
    the local time, and are appended to "LumoFWUpdateLog.txt" as CR LF text.
    A file grown past 5,000,000 bytes starts again at the next write.
    Callable from any thread. */
class FirmwareUpdateLog
{
public:
    static constexpr juce::int64 maximumFileBytes = 5000000;

    FirmwareUpdateLog() = default;

    /** "7 Mar 2023 3:05:09pm - message". */
    static juce::String formatLine (juce::Time time, const juce::String& message);

    /** The time as log lines write it. */
    static juce::String formatTime (juce::Time time);

    void add (const juce::String& message);
    juce::StringArray getLines() const;
    void clear();

    /** Empties file first when it is larger than maximumFileBytes, then
        appends every line (line feeds inside a line included) with CR LF.
        The lines in memory are dropped whatever happens; false when the
        file could not be written. */
    bool appendTo (const juce::File& file);

private:
    juce::ReadWriteLock logLock;
    juce::StringArray logLines;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FirmwareUpdateLog)
};
