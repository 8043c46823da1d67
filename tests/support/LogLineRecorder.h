#pragma once

#include <juce_core/juce_core.h>

/** Collects the log lines written while it is installed as JUCE's current
    logger, so tests can look for the texts the code under test logs. */
class LogLineRecorder : public juce::Logger
{
public:
    LogLineRecorder();
    ~LogLineRecorder() override;

    /** Waits for the log writer to hand on every line logged so far, then
        copies the lines. A flush that does not come within the time fails
        the running test: what was not handed on is not in the copy, and a
        check that something was not logged would pass unseen. A time of 0
        takes the lines handed on so far without waiting (a poll). */
    juce::StringArray lines (int flushTimeoutMs = 10000);

    /** Number of lines containing text. */
    int count (const juce::String& text, int flushTimeoutMs = 10000);

    /** The lines that contain text, in order. */
    juce::StringArray matching (const juce::String& text, int flushTimeoutMs = 10000);

    /** The first line containing text, or an empty text. */
    juce::String find (const juce::String& text, int flushTimeoutMs = 10000);

    /** Every line so far, joined with newlines. */
    juce::String text (int flushTimeoutMs = 10000);

protected:
    void logMessage (const juce::String& message) override;

private:
    juce::CriticalSection lock;
    juce::StringArray captured;
    juce::Logger* previous = nullptr;
};
