#pragma once

// The bodies of the firmware fuzz targets, shared with the test that replays
// the inputs kept under tests/data/fuzz. The Intel HEX reader needs nothing
// else; the feed parser needs juce_core.

#include "firmware/FirmwareUpdateFeed.h"
#include "firmware/IntelHexReader.h"

#include <cstdint>
#include <cstdlib>

namespace FirmwareFuzzTargets
{
inline void check (bool condition)
{
    if (! condition)
        std::abort();
}

/** Arbitrary text as an Intel HEX file: a valid image never holds more data
    bytes than its text has hex digit pairs, and parsing again gives the same
    image. */
inline void intelHexReader (const uint8_t* data, size_t size)
{
    IntelHexReader reader;
    const bool valid = reader.parse (data, size);
    if (! valid)
        return;

    size_t total = 0;
    reader.forEachSegment ([&] (uint32_t, const uint8_t*, size_t length) { total += length; });
    check (total <= size / 2);

    IntelHexReader again;
    check (again.parse (data, size) && again.segments == reader.segments);
}

/** Arbitrary bytes as a feed document: no entry comes after one it should
    precede, and no version is newer than itself. */
inline void updateFeed (const uint8_t* data, size_t size)
{
    juce::OwnedArray<AvailableUpdate> entries;
    if (! FirmwareUpdateFeed::parse (data, size, entries))
        return;

    for (int i = 0; i + 1 < entries.size(); ++i)
        check (! FirmwareUpdateFeed::updatesComparator (entries[i + 1]->version, entries[i]->version));

    for (auto* entry : entries)
        check (! FirmwareUpdateFeed::isNewer (entry->version, entry->version));
}
} // namespace FirmwareFuzzTargets
