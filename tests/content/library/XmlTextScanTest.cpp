#include "content/library/XmlTextScan.h"
#include "support/KernelComparison.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

// The reader's sixteen-byte scans against their byte-by-byte forms, from
// every start in random text of random lengths whose special bytes sit at
// random places, the ends and the edges of sixteen-byte runs among them.

namespace
{
/** Text mostly of one kind (whitespace, or value text) with the other's bytes planted in it. */
std::vector<char> drawText (std::mt19937& r)
{
    const int lengths[] = { 0, 1, 15, 16, 17, 31, 32, 33, 47, 48, 49, 64 };
    const size_t length = r() % 3 == 0 ? (size_t) lengths[r() % std::size (lengths)] : r() % 100;
    const std::string spaces = " \t\r\n", plain = "abz09=/>-_ \t\x80\xff", stops = "\"'&<";
    const bool mostlySpace = r() % 2 == 0;
    const std::string& body = mostlySpace ? spaces : plain;
    std::vector<char> text (length);
    for (auto& c : text)
        c = body[r() % body.size()];
    if (length == 0)
        return text;
    const std::string& planted = mostlySpace ? plain + stops : stops;
    const size_t edges[] = { 0, length - 1, 15, 16, 17, 31, 32 };
    for (unsigned n = r() % 4; n > 0; --n)
    {
        const size_t at = r() % 2 == 0 ? edges[r() % std::size (edges)] : r() % length;
        if (at < length)
            text[at] = planted[r() % planted.size()];
    }
    return text;
}
} // namespace

TEST (XmlTextScanTest, SixteenByteScansMatchTheirByteByByteForms)
{
    KernelComparison::forEachSeededRound (
        2000,
        [] (std::mt19937& r)
        {
            const auto text = drawText (r);
            const char* begin = text.data();
            const char* end = begin + text.size();
            SCOPED_TRACE ("text \"" + std::string (begin, end) + "\"");
            // Counted by index: an empty text's data() may be null, and a null
            // pointer may not be stepped past.
            for (size_t at = 0; at <= text.size(); ++at)
            {
                const char* p = begin + at;
                SCOPED_TRACE ("from " + std::to_string (at));
                ASSERT_EQ (XmlTextScan::skipSpaceReference (p, end) - begin, XmlTextScan::skipSpace (p, end) - begin);
                for (char quote : { '"', '\'' })
                    ASSERT_EQ (XmlTextScan::findValueStopReference (p, end, quote) - begin,
                               XmlTextScan::findValueStop (p, end, quote) - begin)
                        << "quote " << quote;
            }
        });
}
