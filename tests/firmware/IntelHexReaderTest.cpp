#include "firmware/IntelHexReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::string record (int address, int type, const std::vector<uint8_t>& bytes)
{
    std::vector<int> all { (int)bytes.size(), (address >> 8) & 0xFF, address & 0xFF, type };
    all.insert (all.end(), bytes.begin(), bytes.end());
    int sum = 0;
    char text[4];
    std::string out = ":";
    for (const auto b : all)
    {
        std::snprintf (text, sizeof (text), "%02X", b);
        out += text;
        sum += b;
    }
    std::snprintf (text, sizeof (text), "%02X", (-sum) & 0xFF);
    return out + text + "\n";
}

std::vector<uint8_t> bytes (int first, int count)
{
    std::vector<uint8_t> v;
    for (int i = 0; i < count; ++i)
        v.push_back ((uint8_t)(first + i));
    return v;
}

const std::string eof = ":00000001FF\n";

bool parse (IntelHexReader& reader, const std::string& text)
{
    return reader.parse (text.data(), text.size());
}
} // namespace

TEST (IntelHexReaderTest, RecordsBuildSegmentsAndTheirAddresses)
{
    IntelHexReader reader;
    // Two records under the extended linear address 0x0800 form one segment;
    // a record elsewhere starts another, and one continuing the first segment
    // after it goes back to the first.
    const auto text = record (0, 4, { 0x08, 0x00 }) + record (0x0000, 0, bytes (0, 16)) +
                      record (0x0010, 0, bytes (16, 16)) + record (0x8000, 0, bytes (0xA0, 4)) +
                      record (0x0020, 0, bytes (32, 2)) + record (0, 2, { 0x12, 0x34 }) +
                      record (0, 3, { 1, 2, 3, 4 }) + record (0, 5, { 0x08, 0x00, 0x01, 0x23 }) + eof;
    ASSERT_TRUE (parse (reader, text));

    ASSERT_EQ (2u, reader.segments.size());
    EXPECT_EQ (bytes (0, 34), reader.segments.at (0x08000000));
    EXPECT_EQ (bytes (0xA0, 4), reader.segments.at (0x08008000));
    EXPECT_EQ (0x1234, reader.segmentBase);
    EXPECT_EQ (0x01020304u, reader.startSegmentAddress);
    EXPECT_EQ (0x08000123u, reader.startLinearAddress);
    EXPECT_EQ (0x0800, reader.upperLinearAddress);

    std::vector<uint32_t> order;
    reader.forEachSegment ([&] (uint32_t address, const uint8_t*, size_t) { order.push_back (address); });
    EXPECT_EQ ((std::vector<uint32_t> { 0x08000000, 0x08008000 }), order);

    // Lower-case digits are hex digits too; the segment map starts afresh.
    std::string lower = record (0x0100, 0, { 0xAB, 0xCD }) + eof;
    for (auto& c : lower)
        c = (char)std::tolower (c);
    lower.replace (lower.find (":00000001ff"), 11, ":00000001FF");
    ASSERT_TRUE (parse (reader, lower));
    ASSERT_EQ (1u, reader.segments.size());
    EXPECT_EQ ((std::vector<uint8_t> { 0xAB, 0xCD }), reader.segments.at (0x0100));
}

TEST (IntelHexReaderTest, InvalidImagesAreRefused)
{
    const auto good = record (0, 0, bytes (0, 4));
    auto badChecksum = good;
    badChecksum[badChecksum.size() - 2] = badChecksum[badChecksum.size() - 2] == '0' ? '1' : '0';

    const struct
    {
        const char* what;
        std::string text;
    } cases[] = {
        { "empty", "" },
        { "no colon first", " " + good + eof },
        { "no end-of-file record", good },
        { "end of file in lower case", good + ":00000001ff\n" },
        { "wrong checksum", badChecksum + eof },
        { "record type above 5", record (0, 6, {}) + eof },
        { "record shorter than its byte count", ":10000000" + std::string (8, '0') + "\n" + eof },
        { "fewer than 11 characters left", good + ":000000" },
        { "non-hex characters read as 0", ":0400000001zz0000FC\n" + eof },
    };
    for (const auto& c : cases)
    {
        IntelHexReader reader;
        EXPECT_FALSE (parse (reader, c.text)) << c.what;
    }

    IntelHexReader reader;
    EXPECT_TRUE (parse (reader, good + eof)) << "a line end after the end-of-file record";
    EXPECT_TRUE (parse (reader, good + ":00000001FF"));
}

TEST (IntelHexReaderTest, ARecordAtTheStartOfASegmentOverwritesItsFirstBytes)
{
    IntelHexReader reader;
    ASSERT_TRUE (parse (reader, record (0x10, 0, bytes (0, 8)) + record (0x40, 0, bytes (0, 1)) +
                                    record (0x10, 0, bytes (100, 2)) + record (0x12, 0, bytes (50, 1)) + eof));
    ASSERT_EQ (3u, reader.segments.size());
    EXPECT_EQ ((std::vector<uint8_t> { 100, 101, 2, 3, 4, 5, 6, 7 }), reader.segments.at (0x10));
    // The next record did not continue the overwritten bytes' end: it starts
    // a segment of its own rather than being appended past the end.
    EXPECT_EQ ((std::vector<uint8_t> { 50 }), reader.segments.at (0x12));
}
