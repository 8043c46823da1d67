#pragma once

#include "firmware/AvailableUpdate.h"

/** Reading the firmware update feed: the RSS-style document parsed into
    entries, the version order that sorts them newest first, the answer to
    whether a newer version exists, and the rules for which addresses the
    feed and its packages may be fetched from (https only; a test may allow
    plain http on the loopback address). Needs nothing beyond juce_core, so
    the fuzz target builds it alone. */
class FirmwareUpdateFeed
{
public:
    /** The feed's path on the update host. */
    static constexpr const char* feedPath = "/lumo2_firmware_updates/appcast_fw2.xml";

    /** The largest package size accepted from the feed, 64 MiB unless set. */
    static constexpr juce::int64 defaultMaximumPackageBytes = 64 * 1024 * 1024;

    /** "https://" + host + the feed path; a host given with "https://" keeps
        it. Empty for an empty host or one that carries a path, query, port
        separator mistakes or blanks. */
    static juce::String makeFeedUrl (const juce::String& updateHost);

    /** Parses the document as the server sent it; false when it is not
        UTF-8 XML (entries untouched). Otherwise entries is replaced by one
        entry per item, newest first. */
    static bool parse (const void* bytes, size_t size, juce::OwnedArray<AvailableUpdate>& entries);
    static bool parse (const juce::String& text, juce::OwnedArray<AvailableUpdate>& entries);

    /** The dot-separated numbers of a version (leading digits of each part). */
    static juce::Array<int> splitVersionString (const juce::String& version);

    /** Whether a comes before b: same number of parts, larger at the first difference. */
    static bool updatesComparator (const juce::String& a, const juce::String& b);

    /** Whether latest is newer than current (isUpdateAvailable's rule). */
    static bool isNewer (const juce::String& latest, const juce::String& current);

    /** Whether the feed or a package may be read from this address. */
    static bool isPermittedAddress (const juce::URL& address);

    /** Test-only: lets plain http on 127.0.0.1 through isPermittedAddress. */
    static void setLoopbackHttpAllowedForTests (bool allowed);

    static juce::int64 getMaximumPackageBytes();
    static void setMaximumPackageBytes (juce::int64 bytes);

    /** Whether text is a SHA-256 digest: 64 hexadecimal digits, any case. */
    static bool isDigestText (const juce::String& text);

private:
    FirmwareUpdateFeed() = delete;
};
