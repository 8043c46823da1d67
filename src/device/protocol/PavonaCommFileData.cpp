/*
 * Turns the blocks of an answer into listing text in steps that share no state: assemble strips
 * the headers and joins the payloads, parseListing cuts the joined bytes into records, and
 * formatLine renders one record. Joining comes first so that a record may span two blocks. Dropped
 * input is counted in the results, for the caller to report.
 */
#include "device/protocol/PavonaCommFileData.h"

namespace
{
uint32_t readU32le (const uint8_t* p)
{
    return (uint32_t) p[0] | ((uint32_t) p[1] << 8) | ((uint32_t) p[2] << 16) | ((uint32_t) p[3] << 24);
}

// Skipped byte, attributes and the two bytes of the number.
constexpr size_t recordTailSize = 4;
} // namespace

PavonaCommFileData::Assembled PavonaCommFileData::assemble (const std::vector<std::vector<uint8_t>>& blocks)
{
    Assembled result;
    for (const auto& block : blocks)
    {
        if (block.size() < blockHeaderSize)
        {
            ++result.shortBlocks;
            continue;
        }
        // The length field serves only as a zero test; the number of bytes taken comes from the
        // block's real size.
        if (readU32le (block.data()) == 0)
            continue;
        result.bytes.insert (result.bytes.end(), block.begin() + (long) blockHeaderSize, block.end());
    }
    return result;
}

PavonaCommFileData::Listing PavonaCommFileData::parseListing (const uint8_t* data, size_t size)
{
    Listing listing;
    if (data == nullptr)
        return listing;

    size_t position = 0;
    while (position < size)
    {
        size_t terminator = position;
        while (terminator < size && data[terminator] != 0)
            ++terminator;

        // The first test keeps the subtraction from wrapping below zero. For "A", 0 and four tail
        // bytes, size is 6 and terminator 1, leaving exactly 4: a whole record. One byte less
        // leaves 3, and cutShortBytes becomes 5.
        if (terminator >= size || size - terminator - 1 < recordTailSize)
        {
            listing.cutShortBytes = size - position;
            break;
        }

        Record record;
        record.name.assign (reinterpret_cast<const char*> (data + position), terminator - position);
        record.attributes = data[terminator + 2];
        // High byte first, unlike the block header: 0x12, 0x34 gives 0x1234.
        record.number = (uint16_t) ((data[terminator + 3] << 8) | data[terminator + 4]);
        listing.records.push_back (std::move (record));
        position = terminator + 1 + recordTailSize;
    }
    return listing;
}

std::string PavonaCommFileData::formatLine (const Record& record)
{
    std::string line = record.name + " ";
    line += (record.attributes & folderBit) != 0 ? " DIR " : " FILE ";
    if ((record.attributes & readOnlyBit) != 0)
        line += " READONLY ";
    if ((record.attributes & hiddenBit) != 0)
        line += " HIDDEN ";
    if ((record.attributes & systemBit) != 0)
        line += " SYSTEM ";
    if ((record.attributes & archiveBit) != 0)
        line += " ARCHIVE ";
    line += std::to_string (record.number);
    line += "\r\n";
    return line;
}
