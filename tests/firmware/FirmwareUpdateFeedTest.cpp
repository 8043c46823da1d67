/*
 * Exercises the firmware feed's static functions directly, with no service object and no server.
 * Version texts are split into numbers and compared, feed XML is turned into a sorted list of
 * entries, and addresses are checked against the HTTPS rule. The entry list belongs to the caller
 * and is replaced by a successful parse, while a failed one leaves it alone. The loopback
 * permission is shared static state, so the test that turns it on has to turn it off again.
 */
#include "firmware/FirmwareUpdateFeed.h"

#include <gtest/gtest.h>

TEST (FirmwareUpdateFeedTest, VersionsSplitIntoTheirLeadingNumbers)
{
    using V = juce::Array<int>;
    EXPECT_EQ (V(), FirmwareUpdateFeed::splitVersionString (""));
    EXPECT_EQ ((V { 1, 0, 10 }), FirmwareUpdateFeed::splitVersionString ("1.0.10"));
    EXPECT_EQ ((V { 1, 2, 0 }), FirmwareUpdateFeed::splitVersionString ("1.2."));
    // A part counts as its leading digits, or 0 if it has none: "beta" gives 0 and "7rc" gives 7.
    // The number of parts is kept, because the comparison depends on it.
    EXPECT_EQ ((V { 3, 0, 7 }), FirmwareUpdateFeed::splitVersionString ("3.beta.7rc"));
}

TEST (FirmwareUpdateFeedTest, AnUpdateIsAvailableOnlyForANewerVersionOfTheSameShape)
{
    // Parts compare as numbers, so 1.0.10 is newer than 1.0.9 although it sorts earlier as text. A
    // current version of 0.0.0, or one with a different number of parts, gets no update offered.
    const struct
    {
        const char* latest;
        const char* current;
        bool available;
    } cases[] = {
        { "1.0.10", "1.0.9", true },  { "1.0.10", "1.0.10", false }, { "1.0.9", "1.0.10", false },
        { "1.0.10", "0.0.0", false }, { "1.0.10", "1.0", false },    { "", "", false },
        { "2.0.0", "1.9.9", true },   { "1.1.0", "-.-.-", false },   { "", "1.0.0", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.available, FirmwareUpdateFeed::isNewer (c.latest, c.current)) << c.latest << " / " << c.current;
}

TEST (FirmwareUpdateFeedTest, ItemsBecomeEntriesNewestFirst)
{
    // Tag names match whatever their case, so ITEM counts, and its first enclosure wins over the
    // 9.9.9 one. Enclosures outside an item (5.0.0) or in a second channel (7.0.0) are ignored. An
    // item without an enclosure still becomes an entry, with an empty version that sorts last.
    const juce::String feed = R"(<?xml version="1.0"?>
<rss><channel><title>x</title>
  <item><pubDate> 2023-03-07T15:05:09Z and more</pubDate><releaseNotesLink> https://host.invalid/notes </releaseNotesLink>
    <enclosure version="1.0.9" url="https://host.invalid/a.zip" sha256="ab" length="123abc"/></item>
  <ITEM><Enclosure version="1.1.0" url="https://host.invalid/c.zip"/><enclosure version="9.9.9"/></ITEM>
  <other><enclosure version="5.0.0"/></other>
  <item><enclosure version="1.0.10"/></item>
  <item/>
</channel><channel><item><enclosure version="7.0.0"/></item></channel></rss>)";

    juce::OwnedArray<AvailableUpdate> entries;
    ASSERT_TRUE (FirmwareUpdateFeed::parse (feed, entries));
    juce::StringArray versions;
    for (auto* e : entries)
        versions.add (e->version);
    EXPECT_EQ ((juce::StringArray { "1.1.0", "1.0.10", "1.0.9", "" }), versions);

    const auto& oldest = *entries[2];
    EXPECT_EQ (juce::String ("https://host.invalid/a.zip"), oldest.url.toString (false));
    EXPECT_EQ (juce::String ("ab"), oldest.sha256);
    // The length attribute is "123abc"; reading stops at the first character that is not a digit.
    EXPECT_EQ (123, oldest.length);
    EXPECT_EQ (juce::String ("https://host.invalid/notes"), oldest.releaseNotesLink.toString (false));
    EXPECT_EQ (juce::Time::fromISO8601 ("2023-03-07T15:05:09Z"), oldest.pubDate);
    EXPECT_EQ (0, entries[0]->length);

    // Not a document: the entries stay as they were.
    EXPECT_FALSE (FirmwareUpdateFeed::parse ("not xml <", entries));
    EXPECT_EQ (4, entries.size());
    // Text whose last UTF-8 sequence is cut short is no document either.
    const char cut[] = "<rss><channel><item/></channel></rss>\xF4\x8F";
    // The size is passed without the terminating zero. F4 opens a four-byte sequence of which two
    // bytes are present.
    EXPECT_FALSE (FirmwareUpdateFeed::parse (cut, sizeof (cut) - 1, entries));
    EXPECT_EQ (4, entries.size());

    // Nor is one with a processing instruction inside its elements, which
    // JUCE's XML reader would never return from; one in the prolog is fine.
    EXPECT_FALSE (FirmwareUpdateFeed::parse ("<rss><channel><?x?>text</channel></rss>", entries));
    EXPECT_EQ (4, entries.size());
    EXPECT_TRUE (FirmwareUpdateFeed::parse ("<?xml version=\"1.0\"?><?xml-stylesheet href=\"a.xsl\"?>"
                                            "<!-- note --><rss><channel><!-- c -->t</channel></rss>",
                                            entries));

    // A channel without items is still a valid feed, so this succeeds and leaves an empty list.
    ASSERT_TRUE (FirmwareUpdateFeed::parse ("<rss><channel/></rss>", entries));
    EXPECT_EQ (0, entries.size());
}

TEST (FirmwareUpdateFeedTest, FeedAndPackagesComeOnlyOverHttps)
{
    EXPECT_EQ (juce::String ("https://fw.host.invalid/lumo2_firmware_updates/appcast_fw2.xml"),
               FirmwareUpdateFeed::makeFeedUrl ("fw.host.invalid"));
    EXPECT_EQ (juce::String ("https://fw.host.invalid/lumo2_firmware_updates/appcast_fw2.xml"),
               FirmwareUpdateFeed::makeFeedUrl ("https://fw.host.invalid"));
    // A plain http host is refused, not upgraded to https, and the answer to a bad host is an
    // empty string.
    for (const auto* bad : { "", "http://fw.host.invalid", "fw.host.invalid/path", "a b", "x?y" })
        EXPECT_TRUE (FirmwareUpdateFeed::makeFeedUrl (bad).isEmpty()) << bad;

    EXPECT_TRUE (FirmwareUpdateFeed::isPermittedAddress (juce::URL ("https://fw.host.invalid/a.zip")));
    EXPECT_FALSE (FirmwareUpdateFeed::isPermittedAddress (juce::URL ("http://fw.host.invalid/a.zip")));
    EXPECT_FALSE (FirmwareUpdateFeed::isPermittedAddress (juce::URL ("http://127.0.0.1:8080/a.zip")));
    EXPECT_FALSE (FirmwareUpdateFeed::isPermittedAddress (juce::URL ("file:///etc/passwd")));
    EXPECT_FALSE (FirmwareUpdateFeed::isPermittedAddress (juce::URL()));

    FirmwareUpdateFeed::setLoopbackHttpAllowedForTests (true);
    EXPECT_TRUE (FirmwareUpdateFeed::isPermittedAddress (juce::URL ("http://127.0.0.1:8080/a.zip")));
    EXPECT_FALSE (FirmwareUpdateFeed::isPermittedAddress (juce::URL ("http://127.0.0.1.host.invalid/a.zip")));
    // Everything before the @ is user information, so the host here is host.invalid and not the
    // loopback address.
    EXPECT_FALSE (FirmwareUpdateFeed::isPermittedAddress (juce::URL ("http://127.0.0.1:80@host.invalid/a.zip")));
    EXPECT_FALSE (FirmwareUpdateFeed::isPermittedAddress (juce::URL ("http://fw.host.invalid/a.zip")));
    // Expectations that fail do not leave the test, so this reset is still reached and later tests
    // see the default rule.
    FirmwareUpdateFeed::setLoopbackHttpAllowedForTests (false);
}
