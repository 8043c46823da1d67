/*
 * Fetches one package into memory and hands it over only when its length and SHA-256 digest match
 * the feed entry. Checks that need no network come first, then the memory is reserved, and then
 * the body is read and hashed. A return that leaves the outcome alone means unableToDownload, its
 * default.
 */
#include "firmware/FirmwarePackageDownload.h"

#include "firmware/FirmwareDownloadStream.h"
#include "firmware/FirmwareUpdateFeed.h"

#include <juce_cryptography/juce_cryptography.h>

namespace
{
// Keeps each request within the int that read() takes: 3000000000 bytes are asked for as
// 1879048192 and, if that is filled, 1120951808.
constexpr int maximumReadBytes = 0x70000000;
}

FirmwarePackageDownload::Result FirmwarePackageDownload::fetch (const AvailableUpdate& entry,
                                                                const std::function<bool()>& shouldStop)
{
    Result result;
    const auto stopping = [&shouldStop] { return shouldStop && shouldStop(); };

    // The size comes from the remote feed: it must be a size this machine
    // can hold, and a package it cannot check is never taken.
    if (entry.length <= 0 || entry.length > FirmwareUpdateFeed::getMaximumPackageBytes() ||
        ! FirmwareUpdateFeed::isPermittedAddress (entry.url))
        return result;
    if (! FirmwareUpdateFeed::isDigestText (entry.sha256))
    {
        result.outcome = Outcome::invalid;
        return result;
    }

    std::unique_ptr<juce::MemoryBlock> block;
    try
    {
        // Left unzeroed, since the download overwrites each byte or the block is dropped.
        block = std::make_unique<juce::MemoryBlock> ((size_t) entry.length, false);
    }
    catch (const std::bad_alloc&)
    {
        return result;
    }

    if (stopping())
    {
        result.outcome = Outcome::stopped;
        return result;
    }

    auto stream = FirmwareDownloadStream::open (entry.url);
    if (stream == nullptr)
        return result;

    auto* dest = static_cast<char*> (block->getData());
    const auto size = (juce::int64) block->getSize();
    juce::int64 done = 0;
    // A stop here leaves done short of size and so ends as unableToDownload; bytes beyond the
    // given length are not read.
    while (done < size && ! stopping())
    {
        const auto ask = (int) juce::jmin<juce::int64> (size - done, maximumReadBytes);
        const auto n = stream->read (dest + done, ask);
        if (n <= 0)
            break;
        done += n;
    }
    stream.reset();

    if (done != size)
        return result;

    const auto digest = juce::SHA256 (block->getData(), block->getSize()).toHexString();
    // Letter case is ignored because isDigestText() accepts both.
    if (! digest.equalsIgnoreCase (entry.sha256))
    {
        result.outcome = Outcome::invalid;
        return result;
    }

    result.outcome = Outcome::verified;
    result.package = std::move (block);
    return result;
}
