#include "foundation/DebugLog.h"
#include "foundation/NuvraLogger.h"
#include "support/CraftedPictures.h"
#include "support/LogLineRecorder.h"
#include "support/SanitizedBuild.h"
#include "support/TemporaryHome.h"
#include "support/ThreadWakeUps.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <csignal>
#include <thread>
#include <vector>

TEST (DebugLogTest, LineFormatPadsButNeverCuts)
{
    struct Row
    {
        juce::int64 elapsed, delta;
        const char* expected;
    };
    const Row rows[] = {
        { 1234, 56, "[0000001234]+0056 [t:MessageManager] (Pathfinder) -> message text" },
        { 0, 0, "[0000000000]+0000 [t:MessageManager] (Pathfinder) -> message text" },
        { 12345678901, 12345, "[12345678901]+12345 [t:MessageManager] (Pathfinder) -> message text" },
    };
    for (const auto& row : rows)
        EXPECT_EQ (DebugLogging::formatLine (row.elapsed, row.delta, "MessageManager", "Pathfinder", "message text"),
                   row.expected);
}

TEST (DebugLogTest, LinesCarryTheCallingThreadsName)
{
    LogLineRecorder log;
    DebugLog ("Test", "from the message thread");

    struct NamedThread : public juce::Thread
    {
        NamedThread() : juce::Thread ("dequeueThread") {}
        void run() override { DebugLog ("Test", "from a named thread"); }
    } named;
    named.startThread();
    ASSERT_TRUE (named.waitForThreadToExit (5000));

    juce::String nativeHandle;
    std::thread native (
        [&]
        {
            nativeHandle =
                juce::String::toHexString ((juce::int64) (juce::pointer_sized_uint) juce::Thread::getCurrentThreadId())
                    .paddedLeft ('0', 8);
            DebugLog ("Test", "from a native thread");
        });
    native.join();

    const juce::StringArray expected = {
        "[t:MessageManager] (Test) -> from the message thread",
        "[t:dequeueThread] (Test) -> from a named thread",
        "[t:" + nativeHandle + "] (Test) -> from a native thread",
    };
    for (const auto& tail : expected)
    {
        const auto line = log.find (tail);
        ASSERT_TRUE (line.isNotEmpty()) << tail;
        EXPECT_TRUE (line.endsWith (tail)) << line;
        // Padded to at least ten and four digits; the delta since the line
        // before grows past four digits when that line is old.
        EXPECT_TRUE (line.matchesWildcard ("[??????????*]+????* [t:*] (Test) -> *", false)) << line;
    }
    EXPECT_EQ (nativeHandle, nativeHandle.toLowerCase());
}

namespace
{
juce::int64 elapsedOf (const juce::String& line)
{
    return line.substring (1, line.indexOfChar (']')).getLargeIntValue();
}

juce::String deltaOf (const juce::String& line)
{
    return line.fromFirstOccurrenceOf ("]+", false, false).upToFirstOccurrenceOf (" ", false, false);
}

/** Each line's delta is the time since the line before it. */
void expectDeltasAddUp (const juce::StringArray& lines)
{
    for (int i = 1; i < lines.size(); ++i)
    {
        ASSERT_TRUE (deltaOf (lines[i]).containsOnly ("0123456789")) << lines[i];
        ASSERT_EQ (elapsedOf (lines[i]) - elapsedOf (lines[i - 1]), deltaOf (lines[i]).getLargeIntValue())
            << lines[i - 1] << "\n"
            << lines[i];
    }
}
} // namespace

TEST (DebugLogTest, LinesKeepTheirOrderAndDeltasAddUp)
{
    LogLineRecorder log;
    for (int i = 0; i < 50; ++i)
        DebugLog ("Order", juce::String (i));

    auto ours = log.matching ("(Order) -> ");
    ASSERT_EQ (ours.size(), 50);
    for (int i = 0; i < ours.size(); ++i)
        EXPECT_TRUE (ours[i].endsWith ("(Order) -> " + juce::String (i)));
    expectDeltasAddUp (ours);

    // Threads logging at once: the lines still follow each other in time.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back (
            [t]
            {
                for (int i = 0; i < 500; ++i)
                    DebugLog ("Together", juce::String (t));
            });
    for (auto& thread : threads)
        thread.join();
    const auto together = log.matching ("(Together) -> ");
    ASSERT_EQ (together.size(), 2000);
    expectDeltasAddUp (together);
}

TEST (DebugLogTest, TheWriterSleepsWhileNothingIsLoggedAndWakesForTheNextLine)
{
    LogLineRecorder log;
    const auto writer = ThreadWakeUps::threadIds ("NuvraLogger");
    ASSERT_EQ (writer.size(), 1);
    DebugLog ("Quiet", "before the quiet");
    ASSERT_TRUE (log.find ("(Quiet) -> before the quiet").isNotEmpty());

    // Once the last batch is out the writer has nothing to look at, where it
    // used to look at its buffer ten times a second.
    juce::Thread::sleep (300);
    const auto before = ThreadWakeUps::of (ThreadWakeUps::task (writer[0]));
    juce::Thread::sleep (2000);
    const auto wakeUps = ThreadWakeUps::of (ThreadWakeUps::task (writer[0])) - before;
    EXPECT_LE (wakeUps, 2) << wakeUps << " wake-ups in 2 s";

    const auto logged = juce::Time::getMillisecondCounter();
    DebugLog ("Quiet", "after the quiet");
    ASSERT_TRUE (NuvraLogger::getInstance().waitUntilFlushed (10000));
    EXPECT_LT (juce::Time::getMillisecondCounter() - logged, 2000u);
    EXPECT_TRUE (log.find ("(Quiet) -> after the quiet").isNotEmpty());
}

TEST (DebugLogTest, WithoutAnInstalledLoggerLinesGoToStandardErrorOnePerLine)
{
    ASSERT_EQ (juce::Logger::getCurrentLogger(), nullptr);
    testing::internal::CaptureStderr();
    DebugLog ("Test", "first to stderr");
    DebugLog ("Test", "second to stderr");
    ASSERT_TRUE (NuvraLogger::getInstance().waitUntilFlushed (10000));
    const juce::String err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE (err.contains ("(Test) -> first to stderr\n[")) << err;
    EXPECT_TRUE (err.contains ("(Test) -> second to stderr\n")) << err;
}

TEST (DebugLogTest, ReplacingTheLoggerWaitsForTheLineBeingHandedToTheOldOne)
{
    // A logger as slow as a busy disk: the writer thread is inside it for a while.
    struct SlowLogger : juce::Logger
    {
        void logMessage (const juce::String&) override
        {
            inside = true;
            entered.signal();
            juce::Thread::sleep (200);
            inside = false;
        }
        std::atomic<bool> inside { false };
        juce::WaitableEvent entered;
    };

    SlowLogger slow;
    NuvraLogger::setCurrentLogger (&slow);
    DebugLog ("Test", "to the slow logger");
    ASSERT_TRUE (slow.entered.wait (10000));
    NuvraLogger::setCurrentLogger (nullptr);
    // Once replaced, the old logger may be destroyed: nothing is inside it.
    EXPECT_FALSE (slow.inside.load());
}

TEST (DebugLogTest, SystemInfoListsItsItemsWithNotAvailableForEmptyValues)
{
    const auto info = DebugLogging::getSystemInfo ("Lumo 2", "1.0.61");
    ASSERT_TRUE (info.endsWith ("\n"));
    auto lines = juce::StringArray::fromLines (info.trimEnd());
    ASSERT_EQ (lines.size(), 9);
    const char* prefixes[] = { "Lumo 2 - v1.0.61 Log File",
                               " OS: ",
                               " Device Description: ",
                               " Device Manufacturer: ",
                               " CPU Vendor: ",
                               " CPU Model: ",
                               " CPU Speed: ",
                               " Logical/Physicals CPUs: ",
                               " Memory: " };
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_TRUE (lines[i].startsWith (prefixes[i])) << lines[i];
        if (i > 0)
        {
            EXPECT_GT (lines[i].length(), juce::String (prefixes[i]).length()) << lines[i];
        }
    }
    EXPECT_TRUE (lines[6].substring (12).containsOnly ("0123456789")) << lines[6];
    EXPECT_TRUE (lines[8].endsWith ("mb"));
}

namespace
{
// The death-test child re-runs the test from its start; the log file's path
// reaches it through the environment so parent and child agree on it.
juce::File crashLogFile (TemporaryHome& home)
{
    if (const char* path = std::getenv ("LUMO2_CRASH_TEST_LOG"))
        return juce::File (path);
    const auto f = home.getFolder().getChildFile ("LumoDebugLog.txt");
    setenv ("LUMO2_CRASH_TEST_LOG", f.getFullPathName().toRawUTF8(), 1);
    return f;
}

/** How the child crashes. */
enum class Crash
{
    raised,
    // A decoder writing the rows of a picture whose allocation failed, as
    // the framework's PNG reader does: a fault inside a library's code.
    pictureWrittenPastAFailedAllocation
};

[[noreturn]] void crashWithLogger (const juce::File& logFile, bool holdLoggerLock, Crash crash = Crash::raised)
{
    juce::Logger::setCurrentLogger (new juce::FileLogger (logFile, "crash test", 131072));
    DebugLogging::installCrashReport();
    DebugLog ("CrashTest", "last words before the crash");

    if (holdLoggerLock)
    {
        // Another thread takes the logger's lock and never lets go.
        std::atomic<bool> held { false };
        std::thread (
            [&held]
            {
                NuvraLogger::getInstance().getLock().lock();
                held = true;
                for (;;)
                    std::this_thread::sleep_for (std::chrono::seconds (1));
            })
            .detach();
        while (! held)
            std::this_thread::yield();
    }

    if (crash == Crash::pictureWrittenPastAFailedAllocation)
    {
        const auto png = CraftedPictures::png (1000000, 1000000, 4000001);
        juce::MemoryInputStream in (png, false);
        juce::PNGImageFormat().decodeImage (in);
    }
    std::raise (SIGSEGV);
    std::abort();
}

void expectCrashReport (bool holdLoggerLock, Crash crash = Crash::raised)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    TemporaryHome home;
    const auto logFile = crashLogFile (home);

    EXPECT_EXIT (crashWithLogger (logFile, holdLoggerLock, crash), testing::KilledBySignal (SIGKILL), "");
    unsetenv ("LUMO2_CRASH_TEST_LOG");

    const auto text = logFile.loadFileAsString();
    EXPECT_TRUE (text.contains ("crash test")) << text;
    // A line of the log's form names the signal, whatever the frames show.
    EXPECT_TRUE (text.contains ("] (DebugLog) -> crashed: signal 11 (SIGSEGV)\r\n")) << text;
    // backtrace_symbols names the binary and the frame addresses
    EXPECT_TRUE (text.contains ("lumo2_tests")) << text;
    EXPECT_TRUE (text.contains ("\r\n")) << text;
    if (! holdLoggerLock)
    {
        // The child's first line: its delta is its whole elapsed time.
        const auto at = text.indexOf ("(CrashTest) -> last words before the crash");
        ASSERT_GE (at, 0) << text;
        const auto lineStart = text.substring (0, at).lastIndexOfChar ('\n') + 1;
        const auto head = text.substring (lineStart, at);
        const auto elapsed = head.substring (1, head.indexOfChar (']')).getLargeIntValue();
        const auto delta = head.fromFirstOccurrenceOf ("]+", false, false).upToFirstOccurrenceOf (" ", false, false);
        EXPECT_GE (delta.length(), 4) << head;
        EXPECT_EQ (elapsed, delta.getLargeIntValue()) << head;
    }
}
} // namespace

TEST (DebugLogDeathTest, CrashFlushesRecentLinesWritesTheBacktraceAndKillsTheProcess)
{
    expectCrashReport (false);
}

TEST (DebugLogDeathTest, CrashReportDoesNotHangOnAHeldLoggerLock)
{
    expectCrashReport (true);
}

TEST (DebugLogDeathTest, CrashInsideAPictureDecoderWritesTheReport)
{
    // A sanitizer's allocator ends the process itself on the decoder's huge
    // request, and reports the decoder's writes past it: the crash the app
    // meets is the system allocator's.
    if (sanitizedBuild)
        GTEST_SKIP() << "the sanitizer, not the system's allocator, ends this decoder's allocation";
    expectCrashReport (false, Crash::pictureWrittenPastAFailedAllocation);
}
