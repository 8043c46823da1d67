/*
 * Checks how a host name becomes the update feed's address, and that initialising the updater with
 * a host leads to one silent feed read, or to none when the host is empty.
 */
#include "app/SoftwareUpdateHook.h"
#include "support/SoftwareUpdateTestSupport.h"

#include <gtest/gtest.h>

TEST (SoftwareUpdateHookTest, FeedAddressIsTheHostPlusTheFeedPath)
{
    const juce::String path = "/lumo2_software_updates/appcast_beta2.xml";
    struct Case
    {
        const char* host;
        juce::String feed;
    };
    const Case cases[] {
        { "updates.nuvrasol.test", "https://updates.nuvrasol.test" + path },
        { "https://updates.nuvrasol.test/", "https://updates.nuvrasol.test" + path },
        { " localhost:8443 ", "https://localhost:8443" + path },
        { "", "" },
        { "http://updates.nuvrasol.test", "" },
        { "updates.nuvrasol.test/other?x=1", "" },
        { "evil.test#", "" },
        { "two words", "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.host);
        EXPECT_EQ (SoftwareUpdateHook::makeFeedUrl (c.host), c.feed);
    }
}

TEST (SoftwareUpdateHookTest, InitStartsOneBackgroundCheckAndDropsTheReports)
{
    struct Case
    {
        const char* host;
        int reads;
    };
    // Even with no host, and so no reads, the updater must end up initialised and started.
    for (const auto& c : { Case { "updates.nuvrasol.test", 1 }, Case { "", 0 } })
    {
        SCOPED_TRACE (c.host);
        InMemoryFeedEngine feed;
        feed.feedReadable = false; // no network
        // Off beforehand, so the one read expected below doesn't depend on this setting.
        feed.engine.setAutomaticallyChecksForUpdates (false);
        SoftwareUpdater updater (feed.engine);
        SoftwareUpdateHook::initSwUpdater (updater, c.host);
        // The check runs in the background, so the counts are compared only after this succeeds.
        ASSERT_TRUE (feed.settle());

        EXPECT_TRUE (updater.initialised);
        EXPECT_TRUE (updater.started);
        EXPECT_EQ (updater.feedUrl, SoftwareUpdateHook::makeFeedUrl (c.host));
        EXPECT_EQ (feed.reads.load(), c.reads);
        EXPECT_EQ (feed.alertsShown, 0);
        ASSERT_TRUE (updater.logCallback != nullptr);
    }
    // This build has no update host, so the application never reads a feed.
    EXPECT_EQ (SoftwareUpdateHook::makeFeedUrl (SoftwareUpdateHook::getSoftwareUpdateHost()), "");
}
