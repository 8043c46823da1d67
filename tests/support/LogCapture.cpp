/*
 * Installs itself as JUCE's current logger for its lifetime, flushing the log writer before each
 * switch so that pending lines reach the logger they were written under, and puts the previous one
 * back at the end.
 */
#include "support/LogCapture.h"

#include "foundation/NuvraLogger.h"

LogCapture::LogCapture() : previous (juce::Logger::getCurrentLogger())
{
    NuvraLogger::getInstance().waitUntilFlushed (2000);
    juce::Logger::setCurrentLogger (this);
}

LogCapture::~LogCapture()
{
    NuvraLogger::getInstance().waitUntilFlushed (2000);
    juce::Logger::setCurrentLogger (previous);
}

void LogCapture::logMessage (const juce::String& message)
{
    const juce::ScopedLock sl (lock);
    // Splits at line breaks, so "a\nb" is stored, and later counted, as two lines.
    captured.addLines (message);
}

juce::StringArray LogCapture::lines (int flushTimeoutMs)
{
    NuvraLogger::getInstance().waitUntilFlushed (flushTimeoutMs);
    const juce::ScopedLock sl (lock);
    return captured;
}

juce::StringArray LogCapture::matching (const juce::String& text, int flushTimeoutMs)
{
    juce::StringArray result;
    for (auto& line : lines (flushTimeoutMs))
        if (line.contains (text))
            result.add (line);
    return result;
}

int LogCapture::count (const juce::String& text, int flushTimeoutMs)
{
    return matching (text, flushTimeoutMs).size();
}
