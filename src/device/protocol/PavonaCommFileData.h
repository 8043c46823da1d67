#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/** Reading of the blocks the second-generation instrument answers file reads
    and folder listings with, and of the listing records inside them. Every
    field is read only after checking that it is there: these bytes come from
    the instrument. Framework-free, so the parser can be fuzzed on its own. */
class PavonaCommFileData
{
public:
    /** Every file-data and listing block starts with 8 bytes: payload length
        and file offset, each 32-bit little-endian. */
    static constexpr size_t blockHeaderSize = 8;

    /** Attribute bits of a listing record. */
    enum Attribute : uint8_t
    {
        folderBit = 0x01,
        readOnlyBit = 0x02,
        hiddenBit = 0x04,
        systemBit = 0x08,
        archiveBit = 0x10
    };

    /** One entry of a folder listing. */
    struct Record
    {
        std::string name; // UTF-8, as the instrument sent it
        uint8_t attributes = 0;
        uint16_t number = 0; // the file's CRC-16 for files
    };

    struct Assembled
    {
        std::vector<uint8_t> bytes;
        /** Blocks shorter than their header, dropped. */
        int shortBlocks = 0;
    };

    struct Listing
    {
        std::vector<Record> records;
        /** Bytes at the end that did not make a whole record (dropped). */
        size_t cutShortBytes = 0;
    };

    /** Joins the payloads of received blocks in order: a block whose length
        field is not zero gives every byte after its header; a block whose
        length field is zero gives nothing. */
    static Assembled assemble (const std::vector<std::vector<uint8_t>>& blocks);

    /** The records of listing data: a name up to a zero byte, one skipped
        byte, the attributes, a 16-bit big-endian number; the next record
        follows at once. A record cut short anywhere is dropped. */
    static Listing parseListing (const uint8_t* data, size_t size);

    /** The record's line of listing text, "\r\n" included. */
    static std::string formatLine (const Record& record);
};
