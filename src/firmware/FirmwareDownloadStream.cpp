#include "firmware/FirmwareDownloadStream.h"

#include "firmware/FirmwareUpdateFeed.h"

std::unique_ptr<juce::InputStream> FirmwareDownloadStream::open (const juce::URL& url)
{
    if (! FirmwareUpdateFeed::isPermittedAddress (url))
        return nullptr;

    // An error page is neither a feed nor a package; and a redirect is not
    // followed, since it could lead to an address the check above refuses
    // (plain http among them).
    int statusCode = 0;
    auto stream = url.createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                                             .withStatusCode (&statusCode)
                                             .withNumRedirectsToFollow (0)
                                             .withConnectionTimeoutMs (connectionTimeoutMs));
    if (stream != nullptr && statusCode != 200)
        stream.reset();
    return stream;
}
