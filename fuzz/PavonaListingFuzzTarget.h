#pragma once

// The body of the listing fuzz target, shared with the test that replays the
// inputs kept under tests/data/fuzz. Framework-free: it needs only the block
// and listing reader of the second-generation protocol.

#include "device/protocol/PavonaCommFileData.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace FuzzTargets
{
/** Arbitrary bytes as listing blocks (each block's length is the byte before
    it), assembled, parsed and formatted; every byte of the assembled data is
    either in a record or counted as cut short. */
inline void listingBlocks (const uint8_t* data, size_t size)
{
    const auto require = [] (bool condition)
    {
        if (! condition)
            std::abort();
    };

    std::vector<std::vector<uint8_t>> blocks;
    for (size_t i = 0; i < size;)
    {
        const size_t length = data[i++];
        const size_t n = size - i < length ? size - i : length;
        blocks.emplace_back (data + i, data + i + n);
        i += n;
    }

    const auto assembled = PavonaCommFileData::assemble (blocks);
    const auto listing = PavonaCommFileData::parseListing (assembled.bytes.data(), assembled.bytes.size());

    size_t consumed = listing.cutShortBytes;
    for (const auto& record : listing.records)
    {
        for (char c : record.name)
            require (c != 0);
        consumed += record.name.size() + 5;
        const auto line = PavonaCommFileData::formatLine (record);
        require (line.size() >= 2 && line[line.size() - 2] == '\r' && line.back() == '\n');
    }
    require (consumed == assembled.bytes.size());
}
} // namespace FuzzTargets
