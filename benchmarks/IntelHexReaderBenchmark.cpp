// The Intel HEX reader over an image whose every record continues none (each
// starts a segment of its own) against an image of as many records of one
// contiguous segment, the two parsed in turns so that both see the same
// machine. "ratio" is the median over the pairs of the scattered image's time
// to the contiguous one's: it stays the same as the images grow when finding
// the segment a record continues does not grow with the segments found.

#include "firmware/IntelHexReader.h"

#include <benchmark/benchmark.h>

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
std::string record (int address, int type, const std::vector<int>& bytes)
{
    std::vector<int> all { (int) bytes.size(), (address >> 8) & 0xFF, address & 0xFF, type };
    all.insert (all.end(), bytes.begin(), bytes.end());
    int sum = 0;
    char text[4];
    std::string out = ":";
    for (const auto b : all)
    {
        std::snprintf (text, sizeof (text), "%02X", b & 0xFF);
        out += text;
        sum += b;
    }
    std::snprintf (text, sizeof (text), "%02X", (-sum) & 0xFF);
    return out + text + "\n";
}

/** Records of one byte, a gap between each (scattered) or none (contiguous). */
std::string image (int records, int step)
{
    std::string text;
    for (int r = 0; r < records; ++r)
    {
        const auto address = (juce::int64) r * step;
        if (address % 0x10000 == 0 || r == 0)
            text += record (0, 4, { (int) (address >> 24), (int) (address >> 16) });
        text += record ((int) (address & 0xFFFF), 0, { r });
    }
    return text + ":00000001FF\n";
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

BENCHMARK (intelHexScatteredSegments)->Arg (1 << 12)->Arg (1 << 15)->Arg (1 << 18)->Unit (benchmark::kMillisecond)->Iterations (5);
