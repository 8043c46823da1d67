#pragma once

#include <juce_core/juce_core.h>

/** Collects the log lines written while it is installed as JUCE's current
    logger, so tests can look for the texts the code under test logs. */
class LogCapture : public juce::Logger
{
public:
    LogCapture();
    ~LogCapture() override;

    /** Waits for the log writer to flush, then copies the lines. */
    juce::StringArray lines (int flushTimeoutMs = 2000);

    /** Number of lines containing text. */
    int count (const juce::String& text, int flushTimeoutMs = 2000);

    /** The lines that contain text, in order. */
    juce::StringArray matching (const juce::String& text, int flushTimeoutMs = 2000);

protected:
    void logMessage (const juce::String& message) override;

private:
    juce::CriticalSection lock;
    juce::StringArray captured;
    juce::Logger* previous = nullptr;
};
