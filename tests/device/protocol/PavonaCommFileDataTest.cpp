/*
 * Checks how raw file-transfer bytes become listing records, listing lines and joined payloads.
 * Two helpers build the input by hand, one for a listing record and one for a block with its
 * header, so the tests can cut or falsify single parts. The last test runs stored input files
 * through the fuzz target's own checks.
 */
#include "../../../fuzz/PavonaListingFuzzTarget.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace
{
using Bytes = std::vector<uint8_t>;
using Data = PavonaCommFileData;

// Five bytes follow the name: a zero, 0xEE, the attributes and the number with its high byte
// first, so 0xABCD ends the record as AB CD.
Bytes record (const std::string& name, uint8_t attributes, uint16_t number)
{
    Bytes r (name.begin(), name.end());
    r.insert (r.end(), { 0, 0xEE, attributes, (uint8_t) (number >> 8), (uint8_t) number });
    return r;
}

// The header is little-endian, unlike a record's number: length 1 and offset 2 give 01 00 00 00 02
// 00 00 00. The length is written as given, so it may contradict the payload.
Bytes block (uint32_t length, uint32_t offset, const Bytes& payload)
{
    Bytes b;
    for (auto v : { length, offset })
        for (int shift = 0; shift < 32; shift += 8)
            b.push_back ((uint8_t) (v >> shift));
    b.insert (b.end(), payload.begin(), payload.end());
    return b;
}
} // namespace

TEST (PavonaCommFileDataTest, EachAttributeGivesItsWordsInOrder)
{
    // Bit 0 chooses between DIR and FILE, and bits 1 to 4 each add a word. 0x12 has bits 1 and 4
    // set, hence FILE, READONLY and ARCHIVE.
    const struct
    {
        uint8_t attributes;
        uint16_t number;
        const char* line;
    } rows[] = {
        { 0x01, 0, "n  DIR 0\r\n" },
        { 0x10, 291, "n  FILE  ARCHIVE 291\r\n" },
        { 0x12, 65535, "n  FILE  READONLY  ARCHIVE 65535\r\n" },
        { 0x1F, 7, "n  DIR  READONLY  HIDDEN  SYSTEM  ARCHIVE 7\r\n" },
        { 0xE0, 1, "n  FILE 1\r\n" }, // bits above 4 are not read
    };
    for (const auto& row : rows)
        EXPECT_EQ (Data::formatLine ({ "n", row.attributes, row.number }), row.line) << (int) row.attributes;
}

TEST (PavonaCommFileDataTest, RecordsFollowEachOtherAndACutRecordIsDropped)
{
    Bytes data = record ("Presets", 0x01, 0);
    const auto second = record ("b.nuvrapreset", 0x12, 0xABCD);
    data.insert (data.end(), second.begin(), second.end());

    const auto whole = Data::parseListing (data.data(), data.size());
    ASSERT_EQ (whole.records.size(), 2u);
    EXPECT_EQ (whole.records[1].name, "b.nuvrapreset");
    EXPECT_EQ (whole.records[1].attributes, 0x12);
    EXPECT_EQ (whole.records[1].number, 0xABCD);
    EXPECT_EQ (whole.cutShortBytes, 0u);

    // Cut anywhere inside the second record: inside the name, right after the
    // terminator, and one byte before its number ends.
    for (size_t cut : { (size_t) 3, (size_t) 14, second.size() - 1 })
    {
        const auto size = data.size() - second.size() + cut;
        const auto listing = Data::parseListing (data.data(), size);
        ASSERT_EQ (listing.records.size(), 1u) << cut;
        EXPECT_EQ (listing.cutShortBytes, cut);
    }
    EXPECT_TRUE (Data::parseListing (nullptr, 0).records.empty());
}

TEST (PavonaCommFileDataTest, BlocksGiveTheirPayloadsUnlessEmptyOrShorterThanTheHeader)
{
    // The first block announces length 0, so its two bytes are left out. The third has 3 bytes,
    // fewer than the 8 of a header, and is counted as short. The other two give 1, 2 and 3.
    const auto assembled =
        Data::assemble ({ block (0, 0, { 9, 9 }), block (2, 0, { 1, 2 }), Bytes { 1, 2, 3 }, block (1, 2, { 3 }) });
    EXPECT_EQ (assembled.bytes, (Bytes { 1, 2, 3 }));
    EXPECT_EQ (assembled.shortBlocks, 1);
}

TEST (PavonaCommFileDataTest, FuzzSeedsAndKeptInputsPassTheTargetsChecks)
{
    const auto data = juce::File (LUMO2_TEST_DATA_DIR);
    int replayed = 0;
    for (const auto& folder :
         { data.getSiblingFile ("../fuzz/corpus/PavonaListingFuzz"), data.getChildFile ("fuzz/PavonaListingFuzz") })
    {
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false))
        {
            SCOPED_TRACE (file.getFullPathName().toStdString());
            juce::MemoryBlock bytes;
            ASSERT_TRUE (file.loadFileAsData (bytes));
            FuzzTargets::listingBlocks (static_cast<const uint8_t*> (bytes.getData()), bytes.getSize());
            ++replayed;
        }
    }
    // Without this, a wrong folder path would let the test pass with no input checked.
    EXPECT_GT (replayed, 0);
}
