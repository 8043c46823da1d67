#include "foundation/DebugLog.h"

#include "foundation/NuvraLogger.h"
#include "platform/CrashBacktrace.h"
#include "platform/SystemDescription.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace
{
juce::int64 wallClockMs()
{
    return juce::Time::currentTimeMillis();
}

// Function-local so that a line logged by another file's static initialiser
// still measures from a start time that has been set.
juce::int64 startTime()
{
    static const juce::int64 start = wallClockMs();
    return start;
}

std::atomic<juce::int64>& lastTime()
{
    static std::atomic<juce::int64> last { startTime() };
    return last;
}

// Takes the start time and starts the writer thread during static initialisation.
const bool loggerStarted = (startTime(), lastTime(), NuvraLogger::getInstance(), true);

juce::String padded (juce::int64 value, int width)
{
    return juce::String (value).paddedLeft ('0', width);
}

juce::String orNotAvailable (const juce::String& s)
{
    return s.isEmpty() ? juce::String ("n/a") : s;
}

/** Appends text, as far as the buffer has room (one byte stays for the end). */
void appendText (char* buffer, size_t capacity, size_t& used, const char* text)
{
    for (; *text != 0 && used + 1 < capacity; ++text)
        buffer[used++] = *text;
}

/** Appends a number of at least width digits, padded with zeros. */
void appendNumber (char* buffer, size_t capacity, size_t& used, juce::int64 value, int width)
{
    char digits[24];
    int count = 0;
    auto rest = (juce::uint64) (value < 0 ? 0 : value);
    do
    {
        digits[count++] = (char) ('0' + (int) (rest % 10));
        rest /= 10;
    } while (rest > 0 && count < 20);
    while (count < width && count < 20)
        digits[count++] = '0';
    while (count > 0 && used + 1 < capacity)
        buffer[used++] = digits[--count];
}

const char* signalName (int signal)
{
    switch (signal)
    {
        case SIGSEGV:
            return "SIGSEGV";
        case SIGBUS:
            return "SIGBUS";
        case SIGILL:
            return "SIGILL";
        case SIGFPE:
            return "SIGFPE";
        case SIGABRT:
            return "SIGABRT";
        case SIGSYS:
            return "SIGSYS";
        default:
            return "signal";
    }
}

/** The crash's log line, as formatLine formats lines, without allocating
    (inside a signal handler): "... (DebugLog) -> crashed: signal 11 (SIGSEGV)". */
size_t formatCrashLine (char* buffer, size_t capacity, int signal)
{
    const auto now = wallClockMs();
    size_t used = 0;
    appendText (buffer, capacity, used, "[");
    appendNumber (buffer, capacity, used, now - startTime(), 10);
    appendText (buffer, capacity, used, "]+");
    appendNumber (buffer, capacity, used, now - lastTime().load(), 4);
    appendText (buffer, capacity, used, " [t:");
    // The name's text is shared, not copied, when it is taken.
    if (juce::MessageManager::existsAndIsCurrentThread())
        appendText (buffer, capacity, used, "MessageManager");
    else if (auto* thread = juce::Thread::getCurrentThread())
        appendText (buffer, capacity, used, thread->getThreadName().toRawUTF8());
    appendText (buffer, capacity, used, "] (DebugLog) -> crashed: signal ");
    appendNumber (buffer, capacity, used, signal, 1);
    appendText (buffer, capacity, used, " (");
    appendText (buffer, capacity, used, signalName (signal));
    appendText (buffer, capacity, used, ")\r\n");
    return used;
}
} // namespace

namespace DebugLogging
{
juce::String formatLine (juce::int64 elapsedMs, juce::int64 deltaMs, const juce::String& threadName,
                         const juce::String& tag, const juce::String& message)
{
    return "[" + padded (elapsedMs, 10) + "]+" + padded (deltaMs, 4) + " [t:" + threadName + "] (" + tag + ") -> " +
           message;
}

juce::String getCurrentThreadName()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        return "MessageManager";

    if (auto* thread = juce::Thread::getCurrentThread())
        if (thread->getThreadName().isNotEmpty())
            return thread->getThreadName();

    const auto handle = (juce::uint64) (juce::pointer_sized_uint) juce::Thread::getCurrentThreadId();
    return juce::String::toHexString ((juce::int64) handle).paddedLeft ('0', 8);
}

juce::int64 getStartTime()
{
    return startTime();
}

juce::String getSystemInfo (const juce::String& applicationName, const juce::String& version)
{
    using juce::SystemStats;
    juce::String s;
    s << applicationName << " - v" << version << " Log File\n";
    s << " OS: " << orNotAvailable (SystemDescription::getOperatingSystemDescription()) << "\n";
    s << " Device Description: " << orNotAvailable (SystemDescription::getMachineModel()) << "\n";
    s << " Device Manufacturer: " << orNotAvailable (SystemDescription::getMachineVendor()) << "\n";
    s << " CPU Vendor: " << orNotAvailable (SystemStats::getCpuVendor()) << "\n";
    s << " CPU Model: " << orNotAvailable (SystemStats::getCpuModel()) << "\n";
    s << " CPU Speed: " << juce::String (juce::jmax (0, SystemStats::getCpuSpeedInMegahertz())) << "\n";
    s << " Logical/Physicals CPUs: " << SystemStats::getNumCpus() << "/" << SystemStats::getNumPhysicalCpus() << "\n";
    s << " Memory: " << SystemStats::getMemorySizeInMegabytes() << "mb\n";
    return s;
}

void crashReport (void* signal)
{
    // The writer thread may have just swapped out a buffer it has not written
    // yet: give it a moment, or those lines would die with the process. A
    // thread that crashed while appending may still hold the lock: wait a
    // little for it, then report without the buffered lines rather than hang.
    auto& logger = NuvraLogger::getInstance();
    logger.waitUntilFlushed (2000);

    // Appended to the file as the file logger appends, past its own lock: a
    // thread that died inside it must not hold the report up.
    int out = STDERR_FILENO;
    if (auto* fileLogger = dynamic_cast<juce::FileLogger*> (juce::Logger::getCurrentLogger()))
    {
        const int file =
            ::open (fileLogger->getLogFile().getFullPathName().toRawUTF8(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (file >= 0)
            out = file;
    }
    logger.tryWriteActiveBufferTo (out, 500);

    // A line of the log's own form says what happened before the frames:
    // those may be few, or none, when the crash left the stack corrupt.
    char line[256];
    const auto size = formatCrashLine (line, sizeof (line), (int) (juce::pointer_sized_int) signal);
    NuvraLogger::writeAll (out, line, size);
    CrashBacktrace::write (out);

    kill (getpid(), SIGKILL);
}

void installCrashReport()
{
    CrashBacktrace::prepare();
    juce::SystemStats::setApplicationCrashHandler (crashReport);
}
} // namespace DebugLogging

void DebugLog (const juce::String& tag, const juce::String& message)
{
    juce::ignoreUnused (loggerStarted);
    const auto threadName = DebugLogging::getCurrentThreadName();
    auto& logger = NuvraLogger::getInstance();
    // Read the clock under the buffer's lock: lines from threads logging at
    // once then enter the buffer in time order, and each delta is the time
    // since the line before it.
    bool wakeWriter;
    {
        std::lock_guard<RecursivePriorityMutex> guard (logger.getLock());
        const auto now = wallClockMs();
        const auto previous = lastTime().exchange (now);
        wakeWriter =
            logger.appendHeld (DebugLogging::formatLine (now - startTime(), now - previous, threadName, tag, message));
    }
    if (wakeWriter)
        logger.wakeWriter();
}
