/*
 * Swaps itself in as the current logger between two flushes and restores the previous one when
 * destroyed, so nested recorders must end in reverse order. The queries all go through lines(),
 * which works on a copy taken under the lock.
 */
#include "support/LogLineRecorder.h"

#include "foundation/NuvraLogger.h"

#include <gtest/gtest.h>

LogLineRecorder::LogLineRecorder() : previous (juce::Logger::getCurrentLogger())
{
    NuvraLogger::getInstance().waitUntilFlushed (10000);
    NuvraLogger::setCurrentLogger (this);
}

LogLineRecorder::~LogLineRecorder()
{
    NuvraLogger::getInstance().waitUntilFlushed (10000);
    NuvraLogger::setCurrentLogger (previous);
}

void LogLineRecorder::logMessage (const juce::String& message)
{
    const juce::ScopedLock sl (lock);
    captured.addLines (message);
}

juce::StringArray LogLineRecorder::lines (int flushTimeoutMs)
{
    // A timeout of 0 skips the wait and returns what has arrived so far. The wait comes before the
    // lock, because logMessage() needs that lock to store the lines being flushed.
    if (flushTimeoutMs > 0)
    {
        EXPECT_TRUE (NuvraLogger::getInstance().waitUntilFlushed (flushTimeoutMs))
            << "the log writer did not flush within " << flushTimeoutMs << " ms";
    }
    const juce::ScopedLock sl (lock);
    return captured;
}

juce::StringArray LogLineRecorder::matching (const juce::String& text, int flushTimeoutMs)
{
    juce::StringArray result;
    for (auto& line : lines (flushTimeoutMs))
        if (line.contains (text))
            result.add (line);
    return result;
}

int LogLineRecorder::count (const juce::String& text, int flushTimeoutMs)
{
    return matching (text, flushTimeoutMs).size();
}

juce::String LogLineRecorder::find (const juce::String& text, int flushTimeoutMs)
{
    for (auto& line : lines (flushTimeoutMs))
        if (line.contains (text))
            return line;
    // No match gives an empty string, not a failure.
    return {};
}

juce::String LogLineRecorder::text (int flushTimeoutMs)
{
    return lines (flushTimeoutMs).joinIntoString ("\n");
}
