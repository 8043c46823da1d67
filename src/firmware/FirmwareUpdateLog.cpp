/*
 * Gathers log lines in memory under a read-write lock and appends them to a file in one go. Each
 * line is stamped and built before the lock is taken, and the text for the file is joined under
 * the read lock into a local string, so the file write itself runs with the lock free.
 */
#include "firmware/FirmwareUpdateLog.h"

juce::String FirmwareUpdateLog::formatTime (juce::Time time)
{
    return time.toString (true, true, true, false);
}

juce::String FirmwareUpdateLog::formatLine (juce::Time time, const juce::String& message)
{
    return formatTime (time) + " - " + message;
}

void FirmwareUpdateLog::add (const juce::String& message)
{
    const auto line = formatLine (juce::Time::getCurrentTime(), message);
    const juce::ScopedWriteLock sl (logLock);
    logLines.add (line);
}

juce::StringArray FirmwareUpdateLog::getLines() const
{
    const juce::ScopedReadLock sl (logLock);
    return logLines;
}

void FirmwareUpdateLog::clear()
{
    const juce::ScopedWriteLock sl (logLock);
    logLines.clear();
}

bool FirmwareUpdateLog::appendTo (const juce::File& file)
{
    if (file.existsAsFile() && file.getSize() > maximumFileBytes)
        file.replaceWithText ({});

    juce::String text;
    {
        const juce::ScopedReadLock sl (logLock);
        for (const auto& line : logLines)
            text << line << "\n";
    }

    bool written = false;
    {
        // JUCE opens an existing file with the position at its end, so the write appends.
        juce::FileOutputStream out (file, 16384);
        if (out.openedOk())
        {
            const auto crlf = text.replace ("\n", "\r\n");
            written = out.write (crlf.toRawUTF8(), crlf.getNumBytesAsUTF8());
            out.flush();
            // A buffered write may fail only when it is flushed, so the stream's status counts
            // too.
            written = written && out.getStatus().wasOk();
        }
    }

    clear();
    return written;
}
