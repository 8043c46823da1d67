// The Intel HEX reader over an image whose every record continues none (each
// starts a segment of its own) against an image of as many records of one
// contiguous segment, the two parsed in turns so that both see the same
// machine. "ratio" is the median over the pairs of the scattered image's time
// to the contiguous one's: it stays the same as the images grow when finding
// the segment a record continues does not grow with the segments found.

#include "firmware/IntelHexReader.h"
#include "support/IntelHexRecords.h"

#include <benchmark/benchmark.h>

#include <juce_core/juce_core.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
/** Records of one byte, a gap between each (scattered) or none (contiguous). */
std::string image (int records, int step)
{
    std::string text;
    for (int r = 0; r < records; ++r)
    {
        const auto address = (juce::int64) r * step;
        if (address % 0x10000 == 0 || r == 0)
            text += IntelHexRecords::record (0, 4, { (uint8_t) (address >> 24), (uint8_t) (address >> 16) });
        text += IntelHexRecords::record ((int) (address & 0xFFFF), 0, { (uint8_t) r });
    }
    return text + IntelHexRecords::endOfFile;
}

double secondsToParse (const std::string& text)
{
    IntelHexReader reader;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    benchmark::DoNotOptimize (reader.parse (text.data(), text.size()));
    return (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
}

void intelHexScatteredSegments (benchmark::State& state)
{
    const auto records = (int) state.range (0);
    const auto scattered = image (records, 2), contiguous = image (records, 1);
    std::vector<double> ratios;
    for (auto _ : state)
    {
        const auto a = secondsToParse (scattered);
        const auto b = secondsToParse (contiguous);
        ratios.push_back (a / b);
    }
    std::sort (ratios.begin(), ratios.end());
    state.counters["ratio"] = ratios[ratios.size() / 2];
    state.counters["records"] = records;
}
} // namespace

BENCHMARK (intelHexScatteredSegments)
    ->Arg (1 << 12)
    ->Arg (1 << 15)
    ->Arg (1 << 18)
    ->Unit (benchmark::kMillisecond)
    ->Iterations (5);
