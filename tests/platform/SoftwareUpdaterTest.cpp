/*
 * Drives a SoftwareUpdater on top of an in-memory feed engine whose text and readability the tests
 * control. The first test replays short sequences of calls and compares the feed reads and the
 * state left in both updater and engine. The second calls the delegate's methods directly, without
 * init, and compares their answers and log reports. The third lets whole checks run and watches
 * what arrives at the log callback. Reads and reports are compared only after settle has
 * succeeded, since a check may still be running when the call that began it returns.
 */
#include "platform/SoftwareUpdater.h"
#include "platform/SoftwareUpdaterDelegate.h"
#include "support/SoftwareUpdateTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace
{
// Two different feeds, so that a case can tell a changed address from a repeated one. Names under
// .test are reserved and lead to no real host.
const juce::String feedA = "https://a.test/feed.xml";
const juce::String feedB = "https://b.test/feed.xml";

enum class Op
{
    init,
    setA,
    setB,
    start,
    checkNow
};

// One sequence of calls and the state it must leave. The expectations are compared once, after the
// last step, so expectedReads is the total of the whole sequence and not of its final call.
struct StateCase
{
    const char* name;
    // Set on the engine, not on the updater. It decides whether a new feed after the start is read
    // at once: init, setA, start, setB gives 2 reads with it on and 1 with it off.
    bool engineChecksAutomatically;
    // Must not be empty, and init has to come first if it is used at all: the last two
    // expectations look just at the front element to decide whether init ran.
    std::vector<Op> ops;
    int expectedReads;
    juce::String expectedFeed;
    juce::String expectedEngineFeed;
    bool expectedStarted;
};
} // namespace

TEST (SoftwareUpdaterTest, StateMachineStartsChecksOnlyWhenItShould)
{
    // The last case keeps the two ways to a read apart: checkNow reads once yet leaves started
    // false, while startUpdateCycle reads once and sets it, even with automatic checks off.
    const std::vector<StateCase> cases {
        { "nothing before init", true, { Op::setA, Op::start, Op::checkNow }, 0, "", "", false },
        { "setting the feed at start checks nothing", true, { Op::init, Op::setA }, 0, feedA, feedA, false },
        { "starting the cycle checks at once", false, { Op::init, Op::setA, Op::start }, 1, feedA, feedA, true },
        { "same feed after start", true, { Op::init, Op::setA, Op::start, Op::setA }, 1, feedA, feedA, true },
        { "new feed after start, automatic", true, { Op::init, Op::setA, Op::start, Op::setB }, 2, feedB, feedB, true },
        { "new feed after start, manual", false, { Op::init, Op::setA, Op::start, Op::setB }, 1, feedB, feedB, true },
        { "interactive check", false, { Op::init, Op::setA, Op::checkNow }, 1, feedA, feedA, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        InMemoryFeedEngine feed;
        // Set before the updater exists, so the updater meets the flag however early it looks.
        feed.engine.setAutomaticallyChecksForUpdates (c.engineChecksAutomatically);
        SoftwareUpdater updater (feed.engine);

        for (auto op : c.ops)
        {
            switch (op)
            {
                case Op::init:
                    updater.init();
                    break;
                case Op::setA:
                    updater.setFeedUrl (feedA);
                    break;
                case Op::setB:
                    updater.setFeedUrl (feedB);
                    break;
                case Op::start:
                    updater.startUpdateCycle();
                    break;
                case Op::checkNow:
                    updater.checkForUpdatesNow();
                    break;
            }
            // Waiting after every step keeps the check begun by start from overlapping a setB that
            // follows, so the 2 reads of the automatic case are separate checks. A failed wait
            // returns from the test and skips the remaining cases.
            ASSERT_TRUE (feed.settle());
        }

        EXPECT_EQ (feed.reads.load(), c.expectedReads);
        EXPECT_EQ (updater.feedUrl, c.expectedFeed);
        EXPECT_EQ (feed.engine.getFeedUrl(), c.expectedEngineFeed);
        EXPECT_EQ (updater.started, c.expectedStarted);
        // The engine's flag alone is not enough: the first case has it on but expects false here,
        // because init never ran.
        EXPECT_EQ (updater.automaticallyChecks, c.ops.front() == Op::init && c.engineChecksAutomatically);
        EXPECT_EQ (feed.engine.getDelegate() == &updater.getDelegate(), c.ops.front() == Op::init);
    }
}

TEST (SoftwareUpdaterTest, DelegateAnswersAndReports)
{
    InMemoryFeedEngine feed;
    SoftwareUpdater updater (feed.engine);
    juce::StringArray reports;
    // Puts the level's number before the text, so one string comparison covers both.
    updater.setLogCallback ([&] (const juce::String& text, SoftwareUpdater::LogLevel level)
                            { reports.add (juce::String ((int) level) + " " + text); });
    auto& d = updater.getDelegate();
    const SoftwareUpdateEngine::UpdateItem item { "Lumo 2", "9.9.9", "https://a.test/x.zip" };

    struct Row
    {
        const char* method;
        // Gives all rows one signature: a bool answer converts to a filled optional, and a method
        // called for its effect is wrapped in a lambda that returns nullopt, which differs from an
        // answer of false.
        std::function<std::optional<bool>()> call;
        std::optional<bool> answer;
        juce::String report;
    };
    const std::vector<Row> rows {
        { "mayCheck", [&] { return d.updaterMayCheckForUpdates(); }, true, {} },
        { "promptForPermission", [&] { return d.updaterShouldPromptForPermissionToCheckForUpdates(); }, true, {} },
        { "didFindValidUpdate",
          [&]
          {
              d.updaterDidFindValidUpdate (item);
              return std::nullopt;
          },
          std::nullopt, "0 A new update has been found" },
        { "didNotFindUpdate",
          [&]
          {
              d.updaterDidNotFindUpdate();
              return std::nullopt;
          },
          std::nullopt,
          {} },
        { "showAlertForScheduled", [&] { return d.updaterShouldShowUpdateAlertForScheduledUpdate (item); }, true, {} },
        { "willDownload",
          [&]
          {
              d.updaterWillDownloadUpdate (item, juce::URL());
              return std::nullopt;
          },
          std::nullopt,
          {} },
        { "didDownload",
          [&]
          {
              d.updaterDidDownloadUpdate (item);
              return std::nullopt;
          },
          std::nullopt,
          {} },
        { "failedToDownload",
          [&]
          {
              d.updaterFailedToDownloadUpdate (item, "x");
              return std::nullopt;
          },
          std::nullopt,
          {} },
        { "willShowModalAlert",
          [&]
          {
              d.updaterWillShowModalAlert();
              return std::nullopt;
          },
          std::nullopt,
          {} },
        { "willExtract",
          [&]
          {
              d.updaterWillExtractUpdate (item);
              return std::nullopt;
          },
          std::nullopt,
          {} },
        { "didExtract",
          [&]
          {
              d.updaterDidExtractUpdate (item);
              return std::nullopt;
          },
          std::nullopt,
          {} },
        { "willInstall",
          [&]
          {
              d.updaterWillInstallUpdate (item);
              return std::nullopt;
          },
          std::nullopt,
          {} },
        { "didAbort",
          [&]
          {
              d.updaterDidAbortWithError ("disk full");
              return std::nullopt;
          },
          std::nullopt, "1 Automatic update failed: disk full" },
        { "willInstallOnQuit",
          [&]
          {
              d.updaterWillInstallUpdateOnQuit (item, [] {});
              return std::nullopt;
          },
          std::nullopt,
          {} },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.method);
        reports.clear();
        EXPECT_EQ (row.call(), row.answer);
        // An empty report expects no entry at all; wrapped in an array it would expect one empty
        // string. Comparing whole arrays also catches a second, unexpected report.
        EXPECT_EQ (reports, row.report.isEmpty() ? juce::StringArray() : juce::StringArray (row.report));
    }

    // Without a callback a report goes nowhere.
    updater.setLogCallback (nullptr);
    d.updaterDidAbortWithError ("x");
}

TEST (SoftwareUpdaterTest, ChecksReachTheLogCallbackThroughTheDelegate)
{
    InMemoryFeedEngine feed;
    SoftwareUpdater updater (feed.engine);
    juce::StringArray reports;
    updater.setLogCallback ([&] (const juce::String& text, SoftwareUpdater::LogLevel level)
                            { reports.add (juce::String ((int) level) + " " + text); });
    updater.init();
    // Has to follow init to take effect. Before the cycle starts it triggers no read, so the
    // feed's text can still be put in place below.
    updater.setFeedUrl (feedA);

    feed.feedText = "<rss><channel><item><title>New</title><enclosure url=\"https://a.test/u.zip\" "
                    "x:version=\"1.0.62\"/></item></channel></rss>";
    updater.startUpdateCycle();
    ASSERT_TRUE (feed.settle());
    EXPECT_EQ (reports, juce::StringArray ("0 A new update has been found"));
    EXPECT_EQ (feed.alertsShown, 1);

    reports.clear();
    feed.feedReadable = false;
    updater.startUpdateCycle();
    ASSERT_TRUE (feed.settle());
    EXPECT_EQ (reports, juce::StringArray ("1 Automatic update failed: offline"));
    // The count is not reset between the two checks, so 1 means that the failed one added no
    // alert.
    EXPECT_EQ (feed.alertsShown, 1);
}
