/*
 * Exercises the update engine's version comparison, its feed parser and its two kinds of check.
 * InMemoryFeedEngine supplies the feed text and counts reads and alerts, so a test sets the
 * address, starts a check, lets it settle where one is due to begin, and then compares the
 * counters. Scheduled checks go through checkForUpdatesInBackground, interactive ones through
 * checkForUpdates.
 */
#include "platform/SoftwareUpdateEngine.h"
#include "support/SoftwareUpdateTestSupport.h"

#include <gtest/gtest.h>

TEST (SoftwareUpdateEngineTest, ComparesVersionsNumerically)
{
    struct Case
    {
        const char* a;
        const char* b;
        int sign;
    };
    for (const auto& c :
         { Case { "1.0.61", "1.0.61", 0 }, Case { "1.0.62", "1.0.61", 1 }, Case { "1.0.9", "1.0.10", -1 },
           Case { "2", "1.9.9", 1 }, Case { "1.0", "1.0.0", 0 }, Case { "1.0.0.1", "1.0", 1 } })
    {
        SCOPED_TRACE (juce::String (c.a) + " vs " + c.b);
        const int result = SoftwareUpdateEngine::compareVersions (c.a, c.b);
        // Reduces the result to -1, 0 or 1, as only its sign is relied on: 5 gives 1 - 0 = 1, and
        // -3 gives 0 - 1 = -1.
        EXPECT_EQ ((result > 0) - (result < 0), c.sign);
    }
}

TEST (SoftwareUpdateEngineTest, FindsTheNewestItemOfAFeed)
{
    struct Case
    {
        const char* feed;
        bool found;
        const char* version;
    };
    // In the first feed the newest item is neither first nor last, and text order would prefer
    // 1.0.9 to 1.0.10. The version may stand on the enclosure, with or without a prefix, or in an
    // element of its own.
    const Case cases[] {
        { "<rss><channel>"
          "<item><title>A</title><enclosure url=\"https://h/a\" x:version=\"1.0.9\"/></item>"
          "<item><title>B</title><enclosure url=\"https://h/b\" x:version=\"1.0.10\"/></item>"
          "<item><title>C</title><enclosure url=\"https://h/c\" version=\"1.0.2\"/></item>"
          "</channel></rss>",
          true, "1.0.10" },
        { "<rss><channel><item><x:version>3.1</x:version></item></channel></rss>", true, "3.1" },
        { "<rss><channel><item><title>no version</title></item></channel></rss>", false, "" },
        { "not xml at all", false, "" },
        { "", false, "" },
    };
    // A feed nested deeper than any thread's stack allows a recursive reader.
    SoftwareUpdateEngine::UpdateItem deep;
    EXPECT_FALSE (SoftwareUpdateEngine::findNewestItem (
        "<rss><channel>" + juce::String::repeatedString ("<item>", 200000), deep));
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.feed);
        SoftwareUpdateEngine::UpdateItem newest;
        EXPECT_EQ (SoftwareUpdateEngine::findNewestItem (c.feed, newest), c.found);
        if (c.found)
        {
            EXPECT_EQ (newest.version, c.version);
        }
    }
}

TEST (SoftwareUpdateEngineTest, DoesNothingWithoutASecureFeedAddress)
{
    for (const auto* address : { "", "http://a.test/feed.xml", "ftp://a.test/feed.xml", "https://", "feed.xml" })
    {
        SCOPED_TRACE (address);
        InMemoryFeedEngine feed;
        feed.engine.setFeedUrl (address);
        feed.engine.checkForUpdatesInBackground();
        feed.engine.checkForUpdates();
        EXPECT_FALSE (feed.engine.isChecking());
        EXPECT_EQ (feed.reads.load(), 0);
        EXPECT_EQ (feed.alertsShown, 0);

        // The real reader refuses such an address before any connection.
        juce::String text, error;
        EXPECT_FALSE (SoftwareUpdateEngine::readFeedOverHttps (juce::URL (address), text, error));
        EXPECT_TRUE (error.isNotEmpty());
    }
}

TEST (SoftwareUpdateEngineTest, ShowsScheduledResultsOnlyForUpdatesAndInteractiveOnesAlways)
{
    struct Case
    {
        const char* version;
        bool interactive;
        int alerts;
        bool found;
    };
    // These rows assume a running version of at least 1.0.61 and below 1.0.62: 1.0.62 is found
    // either way, 1.0.61 stays silent on a scheduled check, and 1.0.60 still gets an alert on an
    // interactive one, saying that nothing was found.
    for (const auto& c : { Case { "1.0.62", false, 1, true }, Case { "1.0.61", false, 0, false },
                           Case { "1.0.62", true, 1, true }, Case { "1.0.60", true, 1, false } })
    {
        SCOPED_TRACE (juce::String (c.version) + (c.interactive ? " interactive" : " scheduled"));
        InMemoryFeedEngine feed;
        feed.feedText =
            juce::String ("<rss><channel><item><enclosure version=\"") + c.version + "\"/></item></channel></rss>";
        feed.engine.setFeedUrl ("https://a.test/feed.xml");
        if (c.interactive)
            feed.engine.checkForUpdates();
        else
            feed.engine.checkForUpdatesInBackground();
        // The counters are compared only once the check has settled; before that, a read or an
        // alert could still be on its way.
        ASSERT_TRUE (feed.settle());
        EXPECT_EQ (feed.reads.load(), 1);
        EXPECT_EQ (feed.alertsShown, c.alerts);
        if (c.alerts > 0)
        {
            EXPECT_EQ (feed.lastAlertFound, c.found);
        }
    }
}
