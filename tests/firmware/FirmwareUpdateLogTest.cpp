/*
 * Checks how update log lines are stamped and how the service moves them from memory to the log
 * file. Messages collect in memory until writeLogToFile appends them to the file and empties the
 * list. The file uses CR LF line ends without a byte order mark, and starts again once it has
 * grown past its size limit.
 */
#include "firmware/FirmwareUpdateLog.h"
#include "firmware/FirmwareUpdaterService.h"
#include "support/FirmwareStatusRecorder.h"
#include "support/MessageLoopWait.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <regex>

TEST (FirmwareUpdateLogTest, LinesCarryTheLocalTimeOnATwelveHourClock)
{
    // Months count from zero in juce::Time, so 2 is March. Hour 15 becomes 3pm; the hour is not
    // padded, but minutes and seconds are.
    EXPECT_EQ (juce::String ("7 Mar 2023 3:05:09pm - hello"),
               FirmwareUpdateLog::formatLine (juce::Time (2023, 2, 7, 15, 5, 9, 0, true), "hello"));
    EXPECT_EQ (juce::String ("1 Jan 2024 12:00:00am - "),
               FirmwareUpdateLog::formatLine (juce::Time (2024, 0, 1, 0, 0, 0, 0, true), ""));
    EXPECT_EQ (juce::String ("31 Dec 2024 12:59:59pm - x"),
               FirmwareUpdateLog::formatLine (juce::Time (2024, 11, 31, 12, 59, 59, 0, true), "x"));
}

namespace
{
struct FirmwareUpdaterServiceLogTest : ::testing::Test
{
    // Members are constructed in this order, so the temporary home exists before the service and
    // the log path are made, and it is destroyed last.
    TemporaryHome home;
    juce::ValueTree runtime { "PavonaType" };
    FirmwareStatusRecorder recorder { runtime };
    FirmwareUpdaterService service { home.getFolder().getChildFile ("UpdateUtilities"), runtime };
    const juce::File file = FirmwareUpdaterService::getLogFile();

    juce::String fileText()
    {
        // Read as raw bytes, so a byte order mark or a stray line end would still be there for the
        // tests to see.
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        return juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize());
    }
};
} // namespace

TEST_F (FirmwareUpdaterServiceLogTest, LinesAreAppendedToTheFileWithCrLf)
{
    EXPECT_EQ (juce::String ("LumoFWUpdateLog.txt"), file.getFileName());
    service.logMessage ("first");
    service.logMessage ("two\nlines");
    service.reportError ("it broke");
    // reportError adds three lines: a heading, the message and the failed status. A line break
    // inside a message does not split it while it is in memory.
    EXPECT_EQ ((juce::StringArray { "first", "two\nlines", "Firmware Update ERROR:", "it broke", "Upload Failed" }),
               [&]
               {
                   juce::StringArray messages;
                   for (const auto& line : service.getLogLines())
                       messages.add (line.fromFirstOccurrenceOf (" - ", false, false));
                   return messages;
               }());

    // Statuses reach the recorder through the message loop, so it has to run before they are read.
    ASSERT_TRUE (MessageLoopWait::runPostedMessages (5000));
    EXPECT_EQ ((juce::StringArray { "Idle", "Upload Failed" }), recorder.statuses());
    EXPECT_EQ (5, recorder.logToggles());

    service.writeLogToFile();
    EXPECT_TRUE (service.getLogLines().isEmpty());
    service.logMessage ("after");
    service.writeLogToFile();

    const auto text = fileText();
    EXPECT_FALSE (text.startsWith (juce::String::fromUTF8 ("\xef\xbb\xbf")));
    EXPECT_TRUE (text.endsWith ("\r\n"));
    EXPECT_FALSE (text.replace ("\r\n", "").containsAnyOf ("\r\n"));

    // fromTokens splits at single characters, so each CR LF pair is first turned into one;
    // otherwise every pair would leave an extra empty token.
    const auto lines = juce::StringArray::fromTokens (text.trimEnd().replace ("\r\n", "\x01"), "\x01", "");
    // Five messages, one of them spanning two lines in the file, make six; "after" is the seventh.
    // Index 2 is the second half of the split message and carries no stamp.
    ASSERT_EQ (7, lines.size()) << text;
    const std::regex stamped ("^[0-9]{1,2} [A-Z][a-z]{2} [0-9]{4} [0-9]{1,2}:[0-9]{2}:[0-9]{2}[ap]m - .*$");
    for (const int i : { 0, 1, 3, 4, 5, 6 })
        EXPECT_TRUE (std::regex_match (lines[i].toStdString(), stamped)) << lines[i];
    EXPECT_EQ (juce::String ("lines"), lines[2]);
    EXPECT_TRUE (lines[6].endsWith (" - after"));
}

TEST_F (FirmwareUpdaterServiceLogTest, AFileLargerThanFiveMillionBytesStartsAgain)
{
    // A file of exactly the maximum size is still appended to; one byte more and the old content
    // is dropped.
    for (const juce::int64 size : { FirmwareUpdateLog::maximumFileBytes, FirmwareUpdateLog::maximumFileBytes + 1 })
    {
        SCOPED_TRACE (size);
        juce::MemoryBlock old ((size_t) size, false);
        old.fillWith ('x');
        ASSERT_TRUE (file.replaceWithData (old.getData(), old.getSize()));

        service.logMessage ("new line");
        service.writeLogToFile();
        const auto text = fileText();
        const auto kept = size <= FirmwareUpdateLog::maximumFileBytes;
        EXPECT_EQ (kept, text.startsWithChar ('x'));
        EXPECT_TRUE (text.endsWith (" - new line\r\n"));
        // Exactly the old bytes (or none), then the one new line.
        const auto added = text.substring (kept ? (int) size : 0);
        EXPECT_FALSE (added.containsChar ('x'));
        EXPECT_TRUE (added.indexOf ("\r\n") > 0 && added.indexOf ("\r\n") == added.length() - 2) << added;
    }
}
