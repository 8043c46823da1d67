#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** The one way the firmware updates reach the network: a GET of an address
    the feed rules permit, answered with 200. */
class FirmwareDownloadStream
{
public:
    /** How long a connection to the update host may take to answer. */
    static constexpr int connectionTimeoutMs = 30000;

    /** The body of the answer, or nullptr for an address not permitted, no
        answer, a redirect or any other status than 200. */
    static std::unique_ptr<juce::InputStream> open (const juce::URL& url);

private:
    FirmwareDownloadStream() = delete;
};
