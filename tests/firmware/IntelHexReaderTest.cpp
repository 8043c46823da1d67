#include "firmware/IntelHexReader.h"
#include "support/IntelHexRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

namespace
{
std::string record (int address, int type, const std::vector<uint8_t>& bytes)
{
    return IntelHexRecords::record (address, type, bytes);
}

std::vector<uint8_t> bytes (int first, int count)
{
    std::vector<uint8_t> v;
    for (int i = 0; i < count; ++i)
        v.push_back ((uint8_t) (first + i));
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
        c = (char) std::tolower (c);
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
        { "record shorter than its byte count", std::string (":10000000") + std::string (8, '0') + "\n" + eof },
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

namespace
{
/** The segments as a scan of every segment for each record that continues
    none builds them: the reader's results, kept apart from its code. */
IntelHexReader::Segments scannedSegments (const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& records)
{
    IntelHexReader::Segments segments;
    IntelHexReader::Segments::iterator current;
    bool hasCurrent = false;
    uint64_t currentEnd = 0;
    for (const auto& [address, data] : records)
    {
        if (! (hasCurrent && currentEnd == address))
        {
            hasCurrent = false;
            for (auto it = segments.begin(); it != segments.end() && ! hasCurrent; ++it)
                if ((uint64_t) it->first + it->second.size() == address)
                {
                    current = it;
                    hasCurrent = true;
                }
            if (! hasCurrent)
            {
                auto [it, inserted] = segments.try_emplace (address);
                current = it;
                hasCurrent = true;
                if (! inserted)
                {
                    auto& existing = it->second;
                    const auto overlap = std::min (data.size(), existing.size());
                    std::copy (data.begin(), data.begin() + (std::ptrdiff_t) overlap, existing.begin());
                    existing.insert (existing.end(), data.begin() + (std::ptrdiff_t) overlap, data.end());
                    hasCurrent = existing.size() == data.size();
                    currentEnd = (uint64_t) address + data.size();
                    continue;
                }
            }
        }
        current->second.insert (current->second.end(), data.begin(), data.end());
        currentEnd = (uint64_t) address + data.size();
    }
    return segments;
}
} // namespace

TEST (IntelHexReaderTest, SegmentsAreThoseAScanOfEverySegmentBuildsWhateverOrderTheRecordsCome)
{
    // Records of 0 to 4 bytes at few addresses: they continue, overlap,
    // restart and overwrite each other in every way.
    std::mt19937 random (74);
    for (int image = 0; image < 300; ++image)
    {
        std::vector<std::pair<uint32_t, std::vector<uint8_t>>> records;
        std::string text;
        const int count = 1 + (int) (random() % 60);
        for (int r = 0; r < count; ++r)
        {
            const auto address = (uint32_t) (random() % 24);
            const auto data = bytes ((int) (random() % 200), (int) (random() % 5));
            records.emplace_back (address, data);
            text += record ((int) address, 0, data);
        }
        IntelHexReader reader;
        ASSERT_TRUE (parse (reader, text + eof));
        ASSERT_EQ (reader.segments, scannedSegments (records)) << "image " << image << "\n" << text;
    }
}

TEST (IntelHexReaderTest, AnImageOfAsManySegmentsAsRecordsIsReadInLinearTime)
{
    // Every record continues none: a scan of every segment for each took
    // hours over an image of the largest size an update takes (16 MiB), and
    // minutes over this one of half as many records.
    std::string text;
    constexpr int records = 1 << 19;
    text.reserve ((size_t) records * 14 + 64);
    for (int r = 0; r < records; ++r)
    {
        if (r % 0x8000 == 0)
            text += record (0, 4, { (uint8_t) (r >> 23), (uint8_t) (r >> 15) });
        text += record ((r * 2) & 0xFFFF, 0, { (uint8_t) r });
    }
    text += eof;

    IntelHexReader reader;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE (parse (reader, text));
    const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ (reader.segments.size(), (size_t) records);
    // Read in well under a second here, in seconds by a sanitizer's build.
    EXPECT_LT (seconds, 60.0);
}
