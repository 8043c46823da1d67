#pragma once

#include <juce_core/juce_core.h>

/** Writes one diagnostic line: elapsed and delta milliseconds, the calling
    thread's name, the tag (class or source-file name) and the message. Never
    blocks on file output. */
void DebugLog (const juce::String& tag, const juce::String& message);

namespace DebugLogging
{
/** Formats one line exactly as DebugLog writes it. */
juce::String formatLine (juce::int64 elapsedMs, juce::int64 deltaMs, const juce::String& threadName,
                         const juce::String& tag, const juce::String& message);

/** The name the calling thread carries in log lines. */
juce::String getCurrentThreadName();

/** Wall-clock milliseconds taken when the process started. */
juce::int64 getStartTime();

/** The system description written at the head of log files. */
juce::String getSystemInfo (const juce::String& applicationName, const juce::String& version);

/** The crash report: flushes recent lines, writes a line naming the signal,
    then the backtrace (CrashBacktrace), and kills the process. It runs
    inside the crash's signal handler, so it allocates nothing: it writes to
    the installed file logger's file (else standard error) with write(2). */
void crashReport (void*);

/** Installs crashReport as the process's crash handler, first loading what
    the backtrace needs: its first call loads a library, which allocates. */
void installCrashReport();
} // namespace DebugLogging
