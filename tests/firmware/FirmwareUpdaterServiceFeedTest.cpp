/*
 * Runs the updater service against a loopback HTTP server, from reading the feed to keeping or
 * refusing a package. The fixture permits loopback http, serves a 3000-byte package and points a
 * new service at the server. Tests then publish a feed, call downloadAvailableUpdates to fill the
 * version list, and where needed call downloadUpdatePackage, which looks the version up in that
 * list. Results are read from the service, its log lines in memory, the recorded statuses and the
 * runtime tree.
 */
#include "firmware/FirmwareUpdateFeed.h"
#include "firmware/FirmwareUpdaterService.h"
#include "support/FirmwareStatusRecorder.h"
#include "support/LoopbackHttpServer.h"
#include "support/MessageLoopWait.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <juce_cryptography/juce_cryptography.h>

namespace
{
juce::String sha256Of (const juce::MemoryBlock& b)
{
    return juce::SHA256 (b.getData(), b.getSize()).toHexString();
}

/** A service over a runtime device tree, its feed on a loopback server. */
struct FirmwareUpdaterServiceFeedTest : ::testing::Test
{
    TemporaryHome home;
    juce::ValueTree runtime { "PavonaType" };
    FirmwareStatusRecorder recorder { runtime };
    LoopbackHttpServer server;
    // Held by pointer so that SetUp can create it after loopback http is permitted, and TearDown
    // can destroy it before the permission is withdrawn and before the server and tree go away.
    std::unique_ptr<FirmwareUpdaterService> service;
    juce::MemoryBlock package { 3000, true };

    void SetUp() override
    {
        FirmwareUpdateFeed::setLoopbackHttpAllowedForTests (true);
        // Gives the bytes a changing pattern in place of zeros. Values wrap at 256: byte 37 is
        // 259, stored as 3.
        for (size_t i = 0; i < package.getSize(); ++i)
            package[i] = (char) (i * 7);
        server.serve ("/pkg.zip", package);
        service = std::make_unique<FirmwareUpdaterService> (home.getFolder().getChildFile ("UpdateUtilities"), runtime);
        service->setFeedUrl (juce::URL (server.getBaseUrl() + "/feed.xml"));
    }

    void TearDown() override
    {
        service.reset();
        FirmwareUpdateFeed::setLoopbackHttpAllowedForTests (false);
    }

    // The values go into the XML unescaped, so callers must not pass quotes, ampersands or angle
    // brackets.
    static juce::String item (const juce::String& version, const juce::String& url, const juce::String& sha,
                              juce::int64 length)
    {
        return "<item><enclosure version=\"" + version + "\" url=\"" + url + "\" sha256=\"" + sha + "\" length=\"" +
               juce::String (length) + "\"/></item>";
    }

    void serveFeed (const juce::String& items)
    {
        server.serve ("/feed.xml", "<?xml version=\"1.0\"?><rss><channel>" + items + "</channel></rss>");
    }

    /** The feed with 1.0.9, 1.0.10 and 1.1.0, the newest pointing at the package. */
    void serveThreeVersions (const juce::String& sha, juce::int64 length, const juce::String& path = "/pkg.zip")
    {
        // Items are written oldest first, so a list that comes back newest first must have been
        // sorted.
        const auto url = server.getBaseUrl() + path;
        serveFeed (item ("1.0.9", url, sha, length) + item ("1.0.10", url, sha, length) +
                   item ("1.1.0", url, sha, length));
    }

    bool infoDownloaded()
    {
        // Posted writes are run first, so the property read below is up to date. A property that
        // is missing counts as false.
        MessageLoopWait::runPostedMessages (5000);
        FirmwareUpdateProperties p;
        p.wrap (runtime);
        return p.valueTree.getProperty (FirmwareUpdateProperties::FirmwareUpdateInfoDownloadedId, false);
    }

    // Searches the lines still in memory; writeLogToFile empties them, so text written out earlier
    // is no longer found.
    bool logHas (const juce::String& text) { return service->getLogLines().joinIntoString ("\n").contains (text); }
};
} // namespace

TEST_F (FirmwareUpdaterServiceFeedTest, TheFeedIsListedNewestFirstAndAnswersWhetherAnUpdateIsAvailable)
{
    serveThreeVersions (sha256Of (package), (juce::int64) package.getSize());
    service->downloadAvailableUpdates();

    EXPECT_EQ ((juce::StringArray { "1.1.0", "1.0.10", "1.0.9" }), service->getAvailableVersions());
    EXPECT_TRUE (infoDownloaded());
    EXPECT_TRUE (logHas ("There are 3 updates available."));
    EXPECT_TRUE (logHas ("Checking for update at " + server.getBaseUrl() + "/feed.xml"));
    EXPECT_TRUE (recorder.waitForLast ("Downloading Update Info"));

    for (const auto* older : { "1.0.9", "1.0.10", "1.0.99", "0.9.9" })
        EXPECT_TRUE (service->isUpdateAvailable (older)) << older;
    // Besides equal and newer versions, this covers 0.0.0, versions with a different number of
    // parts, and text without digits, none of which are offered an update.
    for (const auto* notOlder : { "1.1.0", "1.2.0", "0.0.0", "1.1", "", "-.-.-" })
        EXPECT_FALSE (service->isUpdateAvailable (notOlder)) << notOlder;

    // A feed that is not a document is reported and leaves the list alone.
    server.serve ("/feed.xml", "<not a feed");
    service->downloadAvailableUpdates();
    EXPECT_TRUE (recorder.waitForLast ("Upload Failed"));
    EXPECT_TRUE (logHas ("Unable to download FW Update appcast file"));
    // The three versions from the earlier download survive the failure, but the downloaded flag
    // goes back to false. The flag describes the last attempt, not whether a list exists.
    EXPECT_EQ (3, service->getAvailableVersions().size());
    EXPECT_FALSE (infoDownloaded());
}

TEST_F (FirmwareUpdaterServiceFeedTest, TheFeedIsReadOnlyFromPermittedAddresses)
{
    serveThreeVersions (sha256Of (package), (juce::int64) package.getSize());
    FirmwareUpdateFeed::setLoopbackHttpAllowedForTests (false);
    service->downloadAvailableUpdates();
    EXPECT_TRUE (service->getAvailableVersions().isEmpty());
    EXPECT_FALSE (infoDownloaded());
    // No request reached the server, so the address is refused before a connection is made, not
    // after the answer arrives.
    EXPECT_TRUE (server.getRequests().isEmpty());

    // A missing feed (404) is no feed either.
    FirmwareUpdateFeed::setLoopbackHttpAllowedForTests (true);
    service->setFeedUrl (juce::URL (server.getBaseUrl() + "/missing.xml"));
    service->downloadAvailableUpdates();
    EXPECT_TRUE (service->getAvailableVersions().isEmpty());
    // A 404 does not log the message that an unreadable document does, although both leave the
    // downloaded flag false.
    EXPECT_FALSE (logHas ("Unable to download FW Update appcast file"));
}

TEST_F (FirmwareUpdaterServiceFeedTest, APackageIsKeptOnlyWhenItsLengthAndDigestMatch)
{
    const auto size = (juce::int64) package.getSize();
    // The digest helper gives lower-case hex, so upper case here shows that letter case does not
    // matter in the comparison.
    serveThreeVersions (sha256Of (package).toUpperCase(), size);
    service->downloadAvailableUpdates();
    ASSERT_TRUE (service->downloadUpdatePackage ("1.1.0")) << service->getLogLines().joinIntoString ("\n");
    EXPECT_TRUE (service->hasUpdatePackage());
    EXPECT_TRUE (recorder.waitForLast ("Extracting Update"));
    EXPECT_TRUE (recorder.statuses().contains ("Downloading Update"));

    juce::MemoryBlock longer (package);
    longer.append ("extra", 5);
    server.serve ("/longer.zip", longer);

    // Bytes past the feed's length are not read: the package is judged
    // on its first length bytes.
    serveThreeVersions (sha256Of (package), size, "/longer.zip");
    service->downloadAvailableUpdates();
    EXPECT_TRUE (service->downloadUpdatePackage ("1.1.0"));
    juce::MemoryBlock shorter (package.getData(), package.getSize() - 1);
    server.serve ("/shorter.zip", shorter);

    // The expected report tells two kinds of refusal apart. If the announced number of bytes
    // arrives but the digest does not match, the update is "invalid". If the length is unusable,
    // the file is missing or too few bytes come (2999 of 3000), it is "unable to download".
    const struct
    {
        const char* what;
        juce::String sha;
        juce::int64 length;
        const char* path;
        const char* report;
    } refused[] = {
        { "digest differs", sha256Of (shorter), size, "/pkg.zip", "Downloaded invalid update - 1.1.0" },
        // Cut to the feed's length, the package no longer has its digest.
        { "package longer than the feed's length", sha256Of (longer), size, "/longer.zip",
          "Downloaded invalid update - 1.1.0" },
        { "no digest in the feed", "", size, "/pkg.zip", "Downloaded invalid update - 1.1.0" },
        { "server sends less than the length", sha256Of (package), size, "/shorter.zip",
          "Unable to download requested update - 1.1.0" },
        { "no length", sha256Of (package), 0, "/pkg.zip", "Unable to download requested update - 1.1.0" },
        { "negative length", sha256Of (package), -5, "/pkg.zip", "Unable to download requested update - 1.1.0" },
        { "length above the cap", sha256Of (package), FirmwareUpdateFeed::defaultMaximumPackageBytes + 1, "/pkg.zip",
          "Unable to download requested update - 1.1.0" },
        { "package missing", sha256Of (package), size, "/gone.zip", "Unable to download requested update - 1.1.0" },
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE (c.what);
        serveThreeVersions (c.sha, c.length, c.path);
        service->downloadAvailableUpdates();
        EXPECT_FALSE (service->downloadUpdatePackage ("1.1.0"));
        // A package was accepted just before this loop, so the first case also shows that a
        // refused download does not leave the earlier package in place.
        EXPECT_FALSE (service->hasUpdatePackage());
        EXPECT_TRUE (logHas (c.report)) << service->getLogLines().joinIntoString ("\n");
        EXPECT_TRUE (recorder.waitForLast ("Upload Failed"));
        // Empties the lines in memory. Several cases share a report text, and without this a later
        // case could match the line of an earlier one.
        service->writeLogToFile();
    }

    // The cap is a setting.
    FirmwareUpdateFeed::setMaximumPackageBytes (size - 1);
    serveThreeVersions (sha256Of (package), size);
    service->downloadAvailableUpdates();
    EXPECT_FALSE (service->downloadUpdatePackage ("1.1.0"));
    // The cap is static and outlives the fixture, so it has to be put back for the tests that
    // follow.
    FirmwareUpdateFeed::setMaximumPackageBytes (FirmwareUpdateFeed::defaultMaximumPackageBytes);

    EXPECT_FALSE (service->downloadUpdatePackage ("3.0.0"));
    EXPECT_TRUE (logHas ("Unable to find requested update - 3.0.0"));
}

TEST_F (FirmwareUpdaterServiceFeedTest, FeedsAndPackagesAreTakenOnlyFromTheirOwnAddressAtABoundedSize)
{
    // Each feed address answers with something that must not be taken.
    juce::String tooBig;
    // Adds valid items until the text is longer than the limit, so size is the one reason to
    // refuse this feed. The growing length also gives each item a different version.
    while (tooBig.length() <= FirmwareUpdaterService::maximumFeedBytes)
        tooBig << item ("1.0." + juce::String (tooBig.length()), server.getBaseUrl() + "/pkg.zip", sha256Of (package),
                        3000);
    server.serve ("/big.xml", "<?xml version=\"1.0\"?><rss><channel>" + tooBig + "</channel></rss>");
    serveThreeVersions (sha256Of (package), (juce::int64) package.getSize());
    // The target is a valid feed at a permitted address, so an empty list below means that the
    // redirect was not followed.
    server.redirect ("/moved.xml", server.getBaseUrl() + "/feed.xml");
    for (const char* path : { "/moved.xml", "/big.xml" })
    {
        SCOPED_TRACE (path);
        service->setFeedUrl (juce::URL (server.getBaseUrl() + path));
        service->downloadAvailableUpdates();
        EXPECT_FALSE (infoDownloaded());
        EXPECT_TRUE (service->getAvailableVersions().isEmpty());
    }

    // A package whose address moves elsewhere is not followed there.
    server.redirect ("/moved.zip", server.getBaseUrl() + "/pkg.zip");
    serveThreeVersions (sha256Of (package), (juce::int64) package.getSize(), "/moved.zip");
    service->setFeedUrl (juce::URL (server.getBaseUrl() + "/feed.xml"));
    service->downloadAvailableUpdates();
    // The feed itself has to be accepted here; otherwise the download below would fail for lack of
    // an entry and say nothing about redirects.
    ASSERT_EQ (3, service->getAvailableVersions().size());
    EXPECT_FALSE (service->downloadUpdatePackage ("1.1.0"));
    EXPECT_FALSE (service->hasUpdatePackage());
    // The redirect target holds the right bytes for the digest, so following it would have
    // succeeded. The request list confirms that it was not asked for.
    EXPECT_FALSE (server.getRequests().contains ("/pkg.zip"));
}
