#pragma once

#include "foundation/NuvraLogger.h"

#include <juce_core/juce_core.h>

namespace ContentRecordsTest
{
/** Collects the lines DebugLog writes while it lives, so a test can check
    what a record reported. */
class LogCapture : public juce::Logger
{
public:
    LogCapture() : previous (juce::Logger::getCurrentLogger())
    {
        NuvraLogger::getInstance().waitUntilFlushed (5000);
        juce::Logger::setCurrentLogger (this);
    }

    ~LogCapture() override
    {
        NuvraLogger::getInstance().waitUntilFlushed (5000);
        juce::Logger::setCurrentLogger (previous);
    }

    /** Every line written so far, after waiting for the writer to catch up. */
    juce::StringArray getLines()
    {
        NuvraLogger::getInstance().waitUntilFlushed (5000);
        const juce::ScopedLock sl (lock);
        return lines;
    }

    int countLinesContaining (const juce::String& text)
    {
        int count = 0;
        for (const auto& line : getLines())
            count += line.contains (text) ? 1 : 0;
        return count;
    }

    void logMessage (const juce::String& message) override
    {
        const juce::ScopedLock sl (lock);
        lines.add (message);
    }

private:
    juce::Logger* previous;
    juce::CriticalSection lock;
    juce::StringArray lines;
};
} // namespace ContentRecordsTest

// Other test helpers define a global class of the same name.
using ContentRecordsTest::LogCapture;
