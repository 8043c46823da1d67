#include "support/LogLineRecorder.h"
#include "foundation/DebugLog.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <atomic>

namespace
{
/** A recorder whose lines the log writer hands on only once released: a
    writer stalled in the middle of a flush. */
struct StalledRecorder : LogLineRecorder
{
    void logMessage (const juce::String& message) override
    {
        if (stalled.load())
            released.wait (30000);
        LogLineRecorder::logMessage (message);
    }

    std::atomic<bool> stalled { true };
    juce::WaitableEvent released;
};
} // namespace

// The checks that read the log through the recorder see every line logged
// before them, or fail: a count of nothing is not taken from a stalled writer.
TEST (LogLineRecorderTest, AFlushThatDoesNotComeInTimeFailsTheCheckInsteadOfMissingTheLines)
{
    StalledRecorder log;
    DebugLog ("LogLineRecorderTest", "logged before the check");
    const auto start = juce::Time::getMillisecondCounter();
    EXPECT_NONFATAL_FAILURE (log.count ("logged before the check", 300), "the log writer did not flush within 300 ms");
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 5000u) << "the time is honoured";

    log.stalled = false;
    log.released.signal();
    EXPECT_EQ (log.count ("logged before the check"), 1);
    // A poll takes what is there without waiting, and never fails.
    EXPECT_EQ (log.count ("logged before the check", 0), 1);
}
